// Notices known by their text, once per action: a refused setting is told
// again once a frame went out (the setting may have been mended since), a
// refusal of what a frame itself is stays told for the whole action whatever
// went out between. An action that starts inside another tells its own;
// outside any action every notice is told.
#include "kxTestFixture.h"

#include "kxUserAction.h"

using kx::UserAction;

TEST(UserActionNotices, ARefusedFrameIsToldOncePerActionWhateverWentOutBetween) {
    const QString setting = QStringLiteral("a setting refused");
    const QString frame = QStringLiteral("a frame refused");
    EXPECT_TRUE(UserAction::firstNoticeOfFrame(frame));
    EXPECT_TRUE(UserAction::firstNoticeOfFrame(frame));
    {
        const UserAction run;
        EXPECT_TRUE(UserAction::firstNotice(setting));
        EXPECT_TRUE(UserAction::firstNoticeOfFrame(frame));
        EXPECT_FALSE(UserAction::firstNotice(setting));
        EXPECT_FALSE(UserAction::firstNoticeOfFrame(frame));
        UserAction::frameWent();
        EXPECT_TRUE(UserAction::firstNotice(setting));
        EXPECT_FALSE(UserAction::firstNoticeOfFrame(frame));
        {
            const UserAction clickDuringTheRun;
            EXPECT_TRUE(UserAction::firstNoticeOfFrame(frame));
            EXPECT_FALSE(UserAction::firstNoticeOfFrame(frame));
        }
        EXPECT_FALSE(UserAction::firstNoticeOfFrame(frame));
        // Another text is another notice, and a notice of the same text about
        // a setting is not held back by it.
        EXPECT_TRUE(UserAction::firstNoticeOfFrame(QStringLiteral("another frame refused")));
        EXPECT_TRUE(UserAction::firstNotice(frame));
    }
    const UserAction nextRun;
    EXPECT_TRUE(UserAction::firstNoticeOfFrame(frame));
}
