// Whether the last text frame reached the chip whole: callers decide from it
// whether what they sent may be shown as sent.
#include "I2CTestSupport.h"

using namespace kx::test;

namespace {

struct OkCase {
    const char *name;
    const char *frame;
    int bytesToReceive;
    bool acknowledge;    // the slave answers
    double stretchOnce;  // ms the slave holds SCL after the next byte
    bool ok;
};

} // namespace

class LastTransferOkTable : public I2CMasterTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(LastTransferOkTable, OkOnlyWhenEveryByteWasAcknowledged) {
    const OkCase &c = GetParam();
    // A good frame first, so a false result is the case's own.
    master->FrameTransferStr("C0 01", 0);
    ASSERT_TRUE(master->LastTransferOk());
    slave->setAcknowledge(c.acknowledge);
    if (c.stretchOnce > 0)
        slave->stretchOnce(c.stretchOnce);
    master->FrameTransferStr(QString::fromUtf8(c.frame), qint16(c.bytesToReceive));
    EXPECT_EQ(master->LastTransferOk(), c.ok) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    I2C, LastTransferOkTable,
    ::testing::Values(OkCase{"write", "C0 81 02", 0, true, 0, true},
                      OkCase{"write then read", "C0 10", 3, true, 0, true},
                      OkCase{"refused token", "C0 1FF", 0, true, 0, false},
                      OkCase{"nothing to send", "C0", 0, true, 0, false},
                      OkCase{"not acknowledged", "C0 81", 0, false, 0, false},
                      OkCase{"read not acknowledged", "C0 81", 2, false, 0, false},
                      OkCase{"clock held beyond the time-out", "C0 81 02", 0, true, 40, false}));

TEST_F(I2CMasterTest, NestedFrameIsRefusedAndSaysSo) {
    bool nestedOk = true;
    bool nested = false;
    QObject::connect(master.get(), qOverload<const QVariant &>(&clsI2C::logentry), [&](const QVariant &) {
        if (nested)
            return;
        nested = true;
        EXPECT_EQ(master->FrameTransferStr("C0 02", 0), "");
        nestedOk = master->LastTransferOk();
    });
    master->FrameTransferStr("C0 01", 0);
    EXPECT_TRUE(nested);
    EXPECT_FALSE(nestedOk);
    // The outer frame itself went out whole.
    EXPECT_TRUE(master->LastTransferOk());
}
