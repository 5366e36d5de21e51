// Conditions, bits and bytes of the bit-banged I2C path, against the simulated
// open-drain slave.
#include "I2CTestSupport.h"

#include "SimI2CPinWindow.h"

#include "kxControls.h"

#include <QCheckBox>

using namespace kx::test;

namespace {

// The events of one written bit: data, clock high, the stretch read, clock low.
QStringList bitEvents(int bit) {
    // SCL is read once here, which holds for a slave that lets the clock rise at once; a stretched
    // clock would add further reads.
    return {QStringLiteral("SDA w%1").arg(bit), "SCL w1", "SCL r", "SCL w0"};
}

} // namespace

TEST_F(I2CMasterTest, WriteByteMakesExactlyThePinSequenceOfEightBitsAndTheAcknowledgeSlot) {
    // The start condition comes before recording is switched on, so its pin changes stay out of
    // the expected list.
    master->StartCond();
    recordPins = true;
    quint8 b = 0xA5;
    EXPECT_THROW(master->WriteByte(b), kx::Error);  // no slave at 0x52: not acknowledged
    QStringList expected{"begin"};
    // Bits go out most significant first: 0xA5 is 1010 0101.
    for (int bit : {1, 0, 1, 0, 0, 1, 0, 1})
        expected << bitEvents(bit);
    // Writing 1 to SDA releases the open-drain line so that a slave could pull it low. The answer
    // is read while SCL is still high. The closing "end" is expected even though the byte fails
    // with an exception.
    expected << "SDA w1" << "SCL w1" << "SCL r" << "SDA r" << "SCL w0" << "end";
    EXPECT_EQ(events, expected);
    EXPECT_EQ(log, QStringList{"Er!Slave didn't acknowledge byte A5 of the frame"});
    EXPECT_EQ(master->ErrCount(), 1);
}

TEST_F(I2CMasterTest, MissingAcknowledgeIsRaisedAsError1001AfterTheByte) {
    master->StartCond();
    quint8 b = 0x52;
    QString description, source;
    ASSERT_EQ(errorOf([&] { master->WriteByte(b); }, &description, &source), 1001);
    EXPECT_EQ(source, "I2C.WriteByte");
    // The description continues after this sentence, so just its beginning is compared. The byte
    // appears in hexadecimal.
    EXPECT_TRUE(description.startsWith("Slave didn't acknowledge byte 52 of the frame."));
}

TEST_F(I2CMasterTest, ReadByteDrivesItsAcknowledgeBitIntoTheNinthClock) {
    slave->registers()[0] = char(0x3C);
    slave->registers()[1] = char(0x99);
    master->InitCond();
    master->StartCond();
    // 0xC0 and 0xC1 address the same slave; the lowest bit selects writing or reading. The 0x00
    // sent in between sets the register at which reading starts.
    quint8 w = 0xC0, p = 0x00, r = 0xC1;
    master->WriteByte(w);
    master->WriteByte(p);
    master->StopCond();
    master->StartCond();
    master->WriteByte(r);
    recordPins = true;
    // bit_Reset acknowledges the byte, which tells the slave to go on with the next register.
    EXPECT_EQ(master->ReadByte(bit_Reset), 0x3C);
    // The acknowledge slot: SDA driven low by the master, clock, read, clock low.
    EXPECT_EQ(events.mid(events.size() - 6), (QStringList{"SDA w0", "SCL w1", "SCL r", "SDA r", "SCL w0", "end"}));
    events.clear();
    // bit_Set leaves SDA high in the ninth clock. This refusal ends the read, so the slave lets go
    // of SDA and the master can make the stop condition.
    EXPECT_EQ(master->ReadByte(bit_Set), 0x99);
    EXPECT_EQ(events.mid(events.size() - 6), (QStringList{"SDA w1", "SCL w1", "SCL r", "SDA r", "SCL w0", "end"}));
    master->StopCond();
    // In the trace S and P are start and stop, and + or - tells whether the byte was acknowledged:
    // 3C was, 99 was not.
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C0+", "W:00+", "P", "S", "A:C1+", "R:3C+", "R:99-", "P"}));
    EXPECT_TRUE(slave->busIdle());
}

TEST_F(I2CMasterTest, ClockThatIsReleasedAtOnceIsReadOnceWithoutWaiting) {
    recordPins = true;
    const double before = vclock->nowMs();
    master->I2CBitWrite(bit_Set);
    EXPECT_EQ(events, bitEvents(1));
    // Even one short wait would move the virtual clock, so the time must be exactly the same.
    EXPECT_EQ(vclock->nowMs(), before);
}

TEST_F(I2CMasterTest, ClockNeverReleasedByTheHostTimesOutWithItsLineAndError1001) {
    // A host that answers every read with 0 holds SCL low for good.
    master.reset(new clsI2C);
    // The limit of 25 ms returns in the error text and in the time bounds below. This new master
    // has none of the fixture's connections, so the test attaches its own event handler and log.
    master->Init(25);
    int reads = 0;
    QObject::connect(master.get(), &clsI2C::I2CEvent, [&](int signal, int &direction, int &value) {
        if (direction == i2c_read && signal == i2c_SCL)
            ++reads;
        // The value is passed by reference, and what the handler leaves in it is the level the
        // master reads.
        if (direction == i2c_read)
            value = 0;
    });
    QObject::connect(master.get(), qOverload<const QVariant &>(&clsI2C::logentry),
                     [this](const QVariant &line) { log << line.toString(); });
    const double before = vclock->nowMs();
    QString description, source;
    ASSERT_EQ(errorOf([&] { master->I2CBitWrite(bit_Reset); }, &description, &source), 1001);
    EXPECT_EQ(source, "I2CBitWrite");
    EXPECT_EQ(description, "I2C slave holds SCL down for longer than 25[ms]");
    // The master may not give up before the limit and has to stop within 5 ms after it.
    EXPECT_GE(vclock->nowMs() - before, 25);
    EXPECT_LT(vclock->nowMs() - before, 30);
    // At least two reads show that the clock line is polled again before the error is raised.
    EXPECT_GE(reads, 2);
    EXPECT_EQ(log, QStringList{" ! I2C slave holds SCL down for longer than 25[ms]"});
    EXPECT_EQ(master->ErrCount(), 1);
}

TEST_F(I2CMasterTest, NestedByteOperationsFromAHostEventReturnAtOnce) {
    int begins = 0;
    bool nestedDone = false;
    QObject::connect(master.get(), &clsI2C::I2CBegin, [&] { ++begins; });
    QObject::connect(master.get(), &clsI2C::I2CEvent, [&](int, int &, int &) {
        // StartCond raises pin events too, but begins is still 0 then, so the nested call happens
        // inside WriteByte. The flag is set before the call so that events can't nest a second
        // time.
        if (begins == 1 && !nestedDone) {
            nestedDone = true;
            quint8 b = 0xFF;
            master->WriteByte(b);
        }
    });
    master->StartCond();
    quint8 b = 0xC0;
    master->WriteByte(b);
    // The nested call returned before raising I2CBegin, and its byte FF is missing from the trace.
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C0+"}));
}

// ---- Pin target controls --------------------------------------------------------

class I2CPinTargetTest : public I2CMasterTest {
protected:
    std::unique_ptr<kx::sim::SimI2CPinWindow> pins;

    void SetUp() override {
        I2CMasterTest::SetUp();
        pins = std::make_unique<kx::sim::SimI2CPinWindow>(*slave);
        // The two drive lines are set before the sense lines because setting a drive target also
        // replaces the sense target of its line. In the reverse order pins 3 and 4 would be lost.
        master->SetTargetControlI2C(pins->pin(1), i2c_SDA);
        master->SetTargetControlI2C(pins->pin(2), i2c_SCL);
        master->SetTargetControlI2C(pins->pin(3), i2c_SDO);
        master->SetTargetControlI2C(pins->pin(4), i2c_SCO);
    }
    void TearDown() override {
        // The master goes first because it holds the pin controls as targets; the pins follow
        // while the slave they refer to still exists.
        master.reset();
        pins.reset();
        I2CMasterTest::TearDown();
    }
};

TEST_F(I2CPinTargetTest, DroppedDriveControlAlsoSensesItsLineUntilASenseTargetIsSet) {
    master->SetTargetControlI2C(pins->pin(1), i2c_SDA);
    // SetUp had made pin 3 the sense target; dropping the drive control again has replaced it with
    // pin 1.
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SDO), pins->pin(1));
    master->SetTargetControlI2C(pins->pin(3), i2c_SDO);
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SDA), pins->pin(1));
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SDO), pins->pin(3));
    // Clearing a drive target clears the sense target of that line along with it.
    master->SetTargetControlI2C(nullptr, i2c_SCL);
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SCO), nullptr);
}

TEST_F(I2CPinTargetTest, FrameThroughPinCheckBoxesWithTheCallbackReadsTheSlave) {
    master->setExternalCallBackEnabled(true);
    slave->registers()[5] = char(0x42);
    slave->registers()[6] = char(0x43);
    slave->setStretchMs(3);  // released during the callback's refresh
    // The frame writes C0 and 05, which selects register 5, and then reads two bytes: registers 5
    // and 6.
    EXPECT_EQ(master->FrameTransferStr("C0 05", 2, "pins"), "42 43");
    EXPECT_EQ(master->ErrCount(), 0);
    // Every drive was followed by a callback; every read preceded by one.
    ASSERT_FALSE(pins->calls().isEmpty());
    EXPECT_EQ(pins->calls().first().control, "chkPin(1)");
    EXPECT_EQ(pins->calls().first().direction, i2c_write);
    EXPECT_TRUE(slave->busIdle());
    EXPECT_EQ(prompter.asked().size(), 0);
}

TEST_F(I2CPinTargetTest, FrameThroughPinCheckBoxesWithoutCallback) {
    slave->registers()[0] = char(0xE7);
    EXPECT_EQ(master->FrameTransferStr("C0 00", 1), "E7");
    EXPECT_TRUE(pins->calls().isEmpty());
}

TEST_F(I2CPinTargetTest, CallbackIntoAWindowWithoutOneIsSwitchedOffWithAMessage) {
    QWidget plain;
    kx::markForm(&plain, "frmPlain");
    auto *box = new QCheckBox("line", &plain);
    box->setObjectName("chkLine");
    master->SetTargetControlI2C(box, i2c_SDA);
    master->setExternalCallBackEnabled(true);
    // The first pin change tries the callback and fails. That switches the callback off, so the
    // message appears once.
    master->InitCond();
    EXPECT_FALSE(master->ExternalCallBackEnabled());
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_TRUE(prompter.asked()[0].prompt.endsWith("\nfrmPlain.I2CCallback(TargetControl,I2CSignal,I2CDirection,[Value])"
                                                    ));
    // The box is destroyed at the end of this test while the master lives on, so it must be taken
    // off as a target first.
    master->SetTargetControlI2C(nullptr, i2c_SDA);
}

TEST_F(I2CPinTargetTest, ControlOfTheMastersOwnPanelIsRefused) {
    QObject *own = master->F()->findChild<QObject *>("chkAcknowledge");
    master->SetTargetControlI2C(own, i2c_SDA);
    // The refusal leaves the target from SetUp in place instead of clearing it.
    EXPECT_EQ(master->GetTargetControlI2C(i2c_SDA), pins->pin(1));
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt,
              "Can't drop control from the I2C object.\nDrag & drop controls from e.g. Loadboard object");
}

TEST_F(I2CMasterTest, HostErrorInsideAByteIsLoggedAndTheNextByteStillGoesOut) {
    bool fail = true;
    QObject::connect(master.get(), &clsI2C::I2CBegin, [&] {
        // The handler fails once, for the address byte, so later bytes are sent normally.
        if (fail) {
            fail = false;
            throw kx::Error(1234, "host failed", "Host.I2CBegin");
        }
    });
    EXPECT_EQ(master->FrameTransferStr("C0 10", 0, "h"), "");
    // The address byte never went out, so the slave refuses the data byte that followed.
    EXPECT_EQ(logWithTag("Er!"), (QStringList{"Er!1234:Host.I2CBegin:host failed",
                                              "Er!Slave didn't acknowledge byte 10 of the frame"}));
    // One error comes from the host's handler and one from the missing acknowledge that follows
    // from it.
    EXPECT_EQ(master->ErrCount(), 2);
    // The busy flag was cleared: the next frame's bytes reach the bus.
    slave->clearTrace();
    EXPECT_EQ(master->FrameTransferStr("C0 11", 0, "next"), "");
    EXPECT_EQ(slave->trace(), (QStringList{"S", "A:C0+", "W:11+", "P"}));
}
