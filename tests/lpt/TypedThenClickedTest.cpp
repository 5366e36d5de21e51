// The parallel-port panel worked as a user works it: the panel active, a base
// address typed into its box without Enter, then a click on a bit box. Leaving
// the box selects its port again with the typed address, before the bit box's
// click writes: the write goes to the address the box shows.
#include "LptTestSupport.h"
#include "kxControls.h"
#include "kxUserHand.h"

#include <QCheckBox>
#include <QLineEdit>

namespace kx::test {
namespace {

class LptTypedThenClicked : public LptObjectTest {
protected:
    void SetUp() override {
        LptObjectTest::SetUp();
        initPort();
        lpt.setSuppressStrobePulse(true);
        host.resize(800, 600);
        lpt.Show();
    }
    template <typename T>
    T *ctl(const char *name, int index) const {
        return qobject_cast<T *>(ctrlArrayElement(panel, QString::fromLatin1(name), index));
    }
};

} // namespace

TEST_F(LptTypedThenClicked, LeavingTheAddressBoxSelectsThePortAtTheTypedAddress) {
    ASSERT_TRUE(hand::activate(panel));
    auto *address = ctl<QLineEdit>("txtPortAdr", 1);
    ASSERT_TRUE(address->isVisible());
    const struct {
        const char *typed;
        quint32 used;
    } cases[] = {{"3BC", 0x3BC}, {"278h", 0x278}, {"zz", 0x378}, {"", 0x378}, {"0378", 0x378}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        hand::typeInto(address, QLatin1String(c.typed));
        port.clearTrace();
        QCheckBox *bit = ctl<QCheckBox>("chkD", 0);
        const bool wasSet = bit->isChecked();
        hand::click(bit);
        EXPECT_EQ(lpt.PortAdr(), c.used);
        EXPECT_EQ(bit->isChecked(), !wasSet);
        // The bit's write went to the port at the address the box now shows.
        EXPECT_EQ(port.writesTo(c.used).size(), 1) << port.traceText().toStdString();
        EXPECT_EQ(address->text().toUInt(nullptr, 16), c.used);
        for (const auto &a : port.trace())
            EXPECT_TRUE(a.address >= c.used && a.address <= c.used + 2) << port.traceText().toStdString();
    }
}

} // namespace kx::test
