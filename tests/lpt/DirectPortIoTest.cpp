// Direct port I/O reaches the kernel's parallel ports only: any other typed
// address is refused with a log line and no port access at all.
#include "LptTestSupport.h"
#include "kxControls.h"
#include "ports/lpt/KernelParports.h"
#include "ports/lpt/PortIo.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>

namespace kx::test {
namespace {

using lpt::IoResult;

// The processor's port instructions, recorded instead of executed.
class RecordedPorts final : public lpt::RawPortAccess {
public:
    explicit RecordedPorts(QStringList &trace) : m_trace(trace) {}
    // The comma operator records the request and then yields true. Permission is thus granted for
    // every address, and a refusal seen in these tests must come from the check made before this
    // call.
    bool permit(quint32 a) override { return m_trace << QStringLiteral("P%1").arg(a, 0, 16), true; }
    void out(quint32 a, quint8 v) override { m_trace << QStringLiteral("O%1=%2").arg(a, 0, 16).arg(v, 0, 16); }
    // The fixed 0x78 lets a test recognise that the value it got came through this recorder.
    quint8 in(quint32 a) override { return m_trace << QStringLiteral("I%1").arg(a, 0, 16), 0x78; }

private:
    // The list belongs to the fixture, so a test can still read it after the recorder has been
    // moved into a driver.
    QStringList &m_trace;
};

// A driver that cannot be opened, as ppdev without a device.
class MissingDriver final : public lpt::PortIo {
public:
    IoResult write(quint32, quint8) override { return IoResult::DriverMissing; }
    IoResult read(quint32, quint8 &) override { return IoResult::DriverMissing; }
};

class DirectPortIoTest : public LptObjectTest {
protected:
    // A /proc of a PC with one parallel port at 378h, plus the usual neighbours.
    void SetUp() override {
        LptObjectTest::SetUp();
        proc = tempPath(QStringLiteral("proc"));
        ASSERT_TRUE(QDir().mkpath(proc + "/sys/dev/parport/parport0"));
        // The columns are decimal and separated by a tab: 888 is 378h, the base the first test
        // expects.
        ASSERT_NO_FATAL_FAILURE(writeText("/sys/dev/parport/parport0/base-addr", "888\t1912\n"));
        // These ranges are hexadecimal with both ends included. The parport1 range appears only
        // here and has no base-addr file, so it shows whether this table is read as well.
        ASSERT_NO_FATAL_FAILURE(writeText("/ioports", "0000-0cf7 : PCI Bus 0000:00\n"
                                                      "  0060-0060 : keyboard\n"
                                                      "  0064-0064 : keyboard\n"
                                                      "  0070-0077 : rtc0\n"
                                                      "  0278-027f : parport1\n"
                                                      "  0378-037a : parport0\n"));
    }
    // A failed ASSERT leaves only this helper, which is why SetUp wraps each call in
    // ASSERT_NO_FATAL_FAILURE. The directory must exist already; the QFile destructor flushes and
    // closes the file.
    void writeText(const char *name, const char *text) {
        QFile f(proc + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Each call builds a new driver, but all of them write to the same io list.
    std::unique_ptr<lpt::PortIo> direct() { return lpt::createDirectPortIo(proc, std::make_unique<RecordedPorts>(io)); }

    QString proc;
    QStringList io;
};

TEST_F(DirectPortIoTest, KernelTablesGiveTheParallelPortAddresses) {
    ASSERT_EQ(lpt::kernelParports(proc).size(), 1);
    EXPECT_EQ(lpt::kernelParports(proc).first().name, "parport0");
    EXPECT_EQ(lpt::kernelParports(proc).first().base, 0x378u);
    const lpt::ParportAddresses addresses(proc);
    // 37Ah is the last address of parport0 and 37Bh the first one past it. 27Fh is accepted from
    // the ioports table alone, although kernelParports lists one port. Address 0 lies in a listed
    // range, but that range is not a parport's.
    const struct {
        quint32 address;
        bool accepted;
    } cases[] = {{0x378, true}, {0x37A, true}, {0x37B, false}, {0x27F, true}, {0x3BC, false},
                 {0x64, false}, {0x70, false}, {0x60, false},  {0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(addresses.contains(c.address), c.accepted) << std::hex << c.address;
    // Without the kernel's tables nothing is a parallel port.
    EXPECT_FALSE(lpt::ParportAddresses(tempPath("none")).contains(0x378));
}

TEST_F(DirectPortIoTest, OtherAddressesAreRefusedWithoutAnyPortAccess) {
    auto driver = direct();
    quint8 v = 0;
    EXPECT_EQ(driver->write(0x378, 0x42), IoResult::Ok);
    EXPECT_EQ(driver->read(0x379, v), IoResult::Ok);
    EXPECT_EQ(v, 0x78);
    // For each access the permission comes first, then the port instruction, both at the same
    // address.
    EXPECT_EQ(io, QStringList({"P378", "O378=42", "P379", "I379"}));
    io.clear();
    clearLog();
    EXPECT_EQ(driver->write(0x64, 0xFE), IoResult::Failed);
    EXPECT_EQ(driver->write(0x70, 0x8F), IoResult::Failed);
    EXPECT_EQ(driver->read(0x71, v), IoResult::Failed);
    EXPECT_TRUE(io.isEmpty()) << io.join(' ').toStdString();
    EXPECT_EQ(logLines(), QStringList({"ERROR: Direct port I/O refused at 64h: no parallel port of this PC there",
                                       "ERROR: Direct port I/O refused at 70h: no parallel port of this PC there",
                                       "ERROR: Direct port I/O refused at 71h: no parallel port of this PC there"}));
}

TEST_F(DirectPortIoTest, TypedKeyboardControllerAddressEndsAsATransferThatFailed) {
    // The first driver reports itself missing, so the transfers of initPort have to reach the
    // second one, which records them.
    lpt::setPortDrivers({[] { return std::make_unique<MissingDriver>(); }, [this] { return direct(); }});
    initPort();
    // A write to 37Ah, the base plus 2, proves that the recording driver is in use before the
    // address changes.
    EXPECT_TRUE(io.contains("O37a=0")) << io.join(' ').toStdString();
    lpt.setSuppressStrobePulse(true);
    auto *box1 = qobject_cast<QLineEdit *>(ctrlArrayElement(panel, QStringLiteral("txtPortAdr"), 1));
    box1->setText(QStringLiteral("64"));
    // QLineEdit::setText does not emit editingFinished, so the signal is sent by hand. The text is
    // read as hexadecimal: "64" becomes 0x64, not 64.
    emit box1->editingFinished();
    ASSERT_EQ(lpt.PortAdr(), 0x64);

    // Initialisation has already filled the trace; without this the final check for an empty one
    // would fail.
    io.clear();
    clearLog();
    LptEvents events(lpt);
    lpt.OutRegData(0x42);
    EXPECT_EQ(events.text(), "PV0=42 NT");
    EXPECT_TRUE(panel->findChild<QCheckBox *>(QStringLiteral("chkOutOfSync"))->isChecked());
    EXPECT_EQ(logLines(), QStringList({"ERROR: Direct port I/O refused at 64h: no parallel port of this PC there",
                                       "ERROR: Write.LPT 1 + 0 <- 42h not transferred (no port driver)"}));
    EXPECT_TRUE(io.isEmpty()) << io.join(' ').toStdString();
}

} // namespace
} // namespace kx::test
