// The pattern sender worked as a user works it: the window active, a time
// window typed without Enter, then a click on "Send" or into another box.
// Leaving the box applies the time window, as Enter does, so Send steps at the
// interval the box shows, and the box is black.
#include "LptRegisterFile.h"
#include "clsLPT.h"
#include "clsWaveGen.h"
#include "hTimerCls.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxTestFixture.h"
#include "kxUserHand.h"
#include "sweeper/frmWaveGenControl.h"

#include <QLineEdit>
#include <QPushButton>

namespace kx::test {
namespace {

class WaveGenTypedThenClicked : public KxTest {
protected:
    void SetUp() override {
        lpt = std::make_unique<clsLPT>();
        lpt->setSuppressLog(true);
        lpt->Init(port2_LPT1, &host);
        gen.Init(lpt.get());
        gen.Show();
        w = frmWaveGenControl::of(gen);
        ASSERT_NE(w, nullptr);
    }
    template <typename T>
    T *ctl(const char *name, int index = -1) const {
        QObject *o = index < 0 ? w->findChild<T *>(QLatin1String(name)) : ctrlArrayElement(w, QLatin1String(name), index);
        return qobject_cast<T *>(o);
    }
    QLineEdit *timeWindow() const { return ctl<QLineEdit>("txtTimeWindow"); }
    bool red() const { return getCtrlProperty(timeWindow(), QStringLiteral("ForeColor")).toInt() == vbRed; }

    sim::LptRegisterFile port;
    QWidget host;
    std::unique_ptr<clsLPT> lpt;
    clsWaveGen gen;
    frmWaveGenControl *w = nullptr;
};

} // namespace

TEST_F(WaveGenTypedThenClicked, SendUsesTheTimeWindowTheBoxShows) {
    ASSERT_TRUE(hand::activate(w));
    // At load the box shows "5" in red while the interval stays 10 ms.
    ASSERT_TRUE(red());
    ASSERT_EQ(w->tmrClock().Interval(), 10);
    QPushButton *send = ctl<QPushButton>("cmdSend");

    const struct {
        const char *typed;
        int interval;
        bool toSend;  // else a click into the first channel's box
    } cases[] = {{"500", 500, true}, {"20", 20, false}, {"1k", 1000, true}, {"abc", 1, false}, {"7", 7, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + (c.toSend ? "\", then Send" : "\", then a channel"));
        hand::typeInto(timeWindow(), QLatin1String(c.typed));
        EXPECT_TRUE(red());
        hand::click(c.toSend ? static_cast<QWidget *>(send) : ctl<QLineEdit>("txtChanel", 0));
        EXPECT_EQ(w->tmrClock().Interval(), c.interval);
        EXPECT_FALSE(red());
        if (c.toSend) {
            EXPECT_TRUE(w->PatternRunning());
            EXPECT_TRUE(w->tmrClock().Enabled());
            hand::click(send);  // Cancel
            EXPECT_FALSE(w->PatternRunning());
        }
    }
}

} // namespace kx::test
