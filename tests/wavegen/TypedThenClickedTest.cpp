// The pattern sender worked as a user works it: the window active, a time
// window typed without Enter, then a click on "Send" or into another box.
// Leaving the box applies the time window, as Enter does, so Send steps at the
// interval the box shows, and the box is black.
#include "WaveGenWindow.h"
#include "kxUserHand.h"

namespace kx::test {
namespace {

class WaveGenTypedThenClicked : public WaveGenWindowTest {
protected:
    bool red() const { return getCtrlProperty(timeWindow(), QStringLiteral("ForeColor")).toInt() == vbRed; }
};

} // namespace

TEST_F(WaveGenTypedThenClicked, SendUsesTheTimeWindowTheBoxShows) {
    ASSERT_TRUE(hand::activate(w));
    // At load the box shows "5" in red while the interval stays 10 ms.
    ASSERT_TRUE(red());
    ASSERT_EQ(w->tmrClock().Interval(), 10);

    const struct {
        const char *typed;
        int interval;
        bool toSend;  // else a click into the first channel's box
    } cases[] = {{"500", 500, true}, {"20", 20, false}, {"1k", 1000, true}, {"abc", 1, false}, {"7", 7, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + (c.toSend ? "\", then Send" : "\", then a channel"));
        hand::typeInto(timeWindow(), QLatin1String(c.typed));
        EXPECT_TRUE(red());
        hand::click(c.toSend ? static_cast<QWidget *>(send()) : channel(0));
        EXPECT_EQ(w->tmrClock().Interval(), c.interval);
        EXPECT_FALSE(red());
        if (c.toSend) {
            EXPECT_TRUE(w->PatternRunning());
            EXPECT_TRUE(w->tmrClock().Enabled());
            hand::click(send());  // Cancel
            EXPECT_FALSE(w->PatternRunning());
        }
    }
}

} // namespace kx::test
