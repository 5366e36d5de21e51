// The master's busy states: each refuses a call of its own operation from
// inside it and is over once the operation has ended, also after a failure.
#include "I2CTestSupport.h"

#include <functional>

using namespace kx::test;

namespace {

struct GuardCase {
    const char *name;
    // Counts the I2CBegin signals of one undisturbed call: the frame "C0 01" gives 2, one for the
    // address byte and one for the data byte.
    int beginsPerCall;  // bytes the operation starts
    std::function<void(clsI2C &)> run;
};

void swallow(const std::function<void()> &fn) {
    try {
        fn();
    } catch (const kx::Error &) {
        // A byte nobody acknowledges raises its error; only the bytes started count here.
    }
}

} // namespace

class I2CBusyGuardTable : public I2CMasterTest, public ::testing::WithParamInterface<GuardCase> {};

// The same run closure serves as outer and as nested call, so the nested one meets the busy state
// of its own operation. Had it been let through, its bytes would push the count past
// beginsPerCall.
TEST_P(I2CBusyGuardTable, NestedCallIsRefusedAndTheNextCallRuns) {
    const GuardCase &c = GetParam();
    int begins = 0;
    bool nest = true, fail = false;
    QObject::connect(master.get(), &clsI2C::I2CBegin, [&] {
        ++begins;
        // Cleared before the nested call, so a call that did get through would not nest again.
        if (nest) {
            nest = false;
            swallow([&] { c.run(*master); });
        }
        if (fail) {
            fail = false;
            throw kx::Error(1234, "host failed", "Host.I2CBegin");
        }
    });
    swallow([&] { c.run(*master); });
    EXPECT_EQ(begins, c.beginsPerCall) << c.name;

    // The host throws at the first I2CBegin of this run, and its count is discarded. The run after
    // it reaches the full count only if the failure has released the busy state.
    fail = true;
    swallow([&] { c.run(*master); });
    begins = 0;
    swallow([&] { c.run(*master); });
    EXPECT_EQ(begins, c.beginsPerCall) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    I2C, I2CBusyGuardTable,
    ::testing::Values(GuardCase{"FrameTransferStr", 2, [](clsI2C &m) { m.FrameTransferStr("C0 01", 0); }},
                      GuardCase{"FrameTransferArrayCOM", 2,
                                [](clsI2C &m) {
                                    QByteArray data(1, '\x01');
                                    m.FrameTransferArrayCOM(0x60, 0, data, "g");
                                }},
                      GuardCase{"WriteByte", 1,
                                [](clsI2C &m) {
                                    quint8 b = 0xC0;
                                    m.WriteByte(b);
                                }},
                      GuardCase{"ReadByte", 1, [](clsI2C &m) { m.ReadByte(bit_Set); }}),
    [](const ::testing::TestParamInfo<GuardCase> &info) { return std::string(info.param.name); });

TEST_F(I2CMasterTest, HostAnsweringAFailedBytesLogLineWithAByteIsNotRefused) {
    bool fail = true;
    int begins = 0;
    QObject::connect(master.get(), &clsI2C::I2CBegin, [&] {
        ++begins;
        if (fail) {
            fail = false;
            throw kx::Error(1234, "host failed", "Host.I2CBegin");
        }
    });
    bool answered = false;
    QObject::connect(master.get(), qOverload<const QVariant &>(&clsI2C::logentry), [&](const QVariant &line) {
        if (answered || !line.toString().startsWith("Er!1234"))
            return;
        answered = true;
        quint8 b = 0xC0;
        swallow([&] { master->WriteByte(b); });
    });
    quint8 b = 0xC0;
    // Not wrapped in swallow: the host's error has to end as a log line, not as an exception here.
    // The count of 2 is this byte plus the one sent from the log handler.
    master->WriteByte(b);
    EXPECT_TRUE(answered);
    EXPECT_EQ(begins, 2);
}
