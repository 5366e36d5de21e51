#include "kxMainMDI.h"
#include "kxStartUp.h"
#include "kxTestFixture.h"

#include <QMdiArea>

namespace kx::test {
namespace {

class StartUpTest : public KxTest {
protected:
    kxgui::StartUpOptions options() const {
        kxgui::StartUpOptions o;
        o.lockFolder = tempDir.path();
        o.splashPause = false;
        return o;
    }
};

TEST_F(StartUpTest, SecondStartWhileTheLockIsHeldIsRefused) {
    auto first = kxgui::startUp(options());
    ASSERT_TRUE(first);
    EXPECT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 0);

    auto second = kxgui::startUp(options());
    EXPECT_FALSE(second);
    ASSERT_EQ(prompter.msgBoxTexts(), QStringList{QStringLiteral("Application already running!")});

    first.reset();
    auto third = kxgui::startUp(options());
    EXPECT_TRUE(third);
}

} // namespace
} // namespace kx::test
