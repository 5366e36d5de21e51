// Open, close, read and write on each back end and in deferred mode, the error
// questions, and calls that arrive while a transfer runs.
#include "GpibTestSupport.h"

#include "gpib/core/GpibBackEnds.h"

using namespace kx;
using Op = sim::SimGpibBus::Op;

// Runs clsGPIBCore against a simulated bus and checks four things: the calls the back end made,
// the lines it logged, the questions it asked and what the instrument received. GPIBInit picks the
// back end by what loads: NI-488.2 first, then VISA, then the device file. Tests therefore make
// libraries fail before they initialise. Those that go through several back ends build a bus and a
// core of their own for each, the bus first. A read or write opens and closes the bus by itself
// unless the caller already holds it open.
class GpibBusTest : public test::GpibTest {
protected:
    // Returns the instrument at address 5, so that a test can go on with it, for example to clear
    // what it has received.
    sim::SimGpibInstrument &dmm() { return bus.instrument(5).reply("*IDN?", "ACME\n").reply("READ?", "7\n"); }
};

TEST_F(GpibBusTest, NiReadAndWrite) {
    dmm();
    initOn(typGPIB_NI);
    EXPECT_EQ(core->GPIBRead(5, "READ?"), "7");
    // The descriptor 32 that ibdev returns runs through the following calls. The device is
    // released before the board, and both happen for a single read.
    EXPECT_EQ(bus.niCalls, (QStringList{"ibdev(0, 5, 0, 13, 1, 0)", "ibclr(32)", "ibwrt(32, READ?)", "ibrd(32, 1024)",
                                        "ibonl(32, 0)", "ibonl(0, 0)"}));
    EXPECT_EQ(log(), (QStringList{"> GPIBopen : 5 []", "> GPIBwrite ( 5):READ?", "> GPIBRead ( 5):7",
                                  "> GPIBclose : 5"}));
    clearLog();
    core->GPIBWrite(5, "VOLT 5%");
    // A command sent by GPIBWrite is logged with a blank after the colon, a query sent by GPIBRead
    // without one. These logs are compared literally, so the blank matters.
    EXPECT_EQ(log(), (QStringList{"> GPIBopen : 5 []", "> GPIBwrite ( 5): VOLT 5%", "> GPIBclose : 5"}));
    EXPECT_EQ(bus.instrument(5).received().last(), "VOLT 5%");
}

// The command is an argument of the format "%s\n" and not the format itself. A percent sign such
// as the one in "VOLT 5%" thus reaches the instrument unchanged, followed by a line feed that NI
// does not add.
TEST_F(GpibBusTest, VisaReadAndWriteUseOneFixedFormat) {
    dmm();
    initOn(typGPIB_Agilent);
    EXPECT_EQ(core->GPIBRead(5, "READ?"), "7");
    // Session 1000 was the discovery's.
    EXPECT_EQ(bus.visaCalls, (QStringList{"viOpen(GPIB0::5::INSTR, 0, 0)", "viPrintf(%s\n, READ?)",
                                          "viRead(1001, 1024)", "viClose(1001)"}));
    // The reply line shows the reply as received.
    EXPECT_EQ(log(), (QStringList{"> GPIBopen : 5 []", "> GPIBwrite ( 5):READ?", "> GPIBRead ( 5):7\n",
                                  "> GPIBclose : 5"}));
    // Empties the record, so that index 1 below is the viPrintf that follows this write's viOpen.
    bus.clearCalls();
    clearLog();
    core->GPIBWrite(5, "VOLT 5%");
    EXPECT_EQ(bus.visaCalls.value(1), "viPrintf(%s\n, VOLT 5%)");
    EXPECT_EQ(bus.instrument(5).received().last(), "VOLT 5%\n");
    EXPECT_EQ(log(), (QStringList{"> GPIBopen : 5 []", "> GPIBwrite ( 5): VOLT 5%", "> GPIBclose : 5"}));
}

// Commands are lines written to a file. A write is framed by REMOTE and LOCAL with a serial poll
// between; a read consists of OUTPUT and ENTER and logs no open or close.
TEST_F(GpibBusTest, DeviceFileReadAndWrite) {
    dmm();
    initOn(typGPIB_Win9x);
    EXPECT_EQ(core->GPIBRead(5, "READ?"), "7");
    EXPECT_EQ(bus.fileLines, (QStringList{"OUTPUT 5 END;READ?", "ENTER 5"}));
    EXPECT_EQ(log(), (QStringList{"> GPIBwrite ( 5):READ?", "> GPIBRead ( 5):7"}));
    bus.clearCalls();
    clearLog();
    core->GPIBWrite(5, "VOLT 1");
    EXPECT_EQ(bus.fileLines, (QStringList{"REMOTE 5", "OUTPUT 5 END;VOLT 1", "SPOLL 5", "LOCAL 5"}));
    EXPECT_EQ(log(), (QStringList{"> GPIBopen : 5 []", "> GPIBwrite ( 5): VOLT 1", "> GPIBclose : 5"}));
    EXPECT_FALSE(bus.fileOpen());
}

// In deferred mode calls leave their log line and touch no instrument. A read then returns an
// empty string, which callers must be ready for.
TEST_F(GpibBusTest, DeferredModeOnlyLogs) {
    dmm();
    core->GPIBInit(true);
    clearLog();
    EXPECT_EQ(core->GPIBRead(5, "READ?"), "");
    core->GPIBWrite(5, "VOLT 1");
    core->GPIBOpen(5, "dmm");
    core->GPIBClose(5);
    EXPECT_EQ(log(), (QStringList{"> DEFER GPIBwrite ( 5):READ?", "> DEFER GPIBRead  ( 5): [VOID]",
                                  ">> DEFER GPIBWrite( 5): VOLT 1", "> DEFER GPIBopen : 5 [dmm]",
                                  "> DEFER GPIBclose : 5"}));
    EXPECT_TRUE(bus.instrument(5).received().isEmpty());
}

// Address 0 is ignored without a call, a question or a log line. The write before the init does
// log a refusal, but initOn leaves the log empty, so the last check covers just the calls with
// address 0.
TEST_F(GpibBusTest, AddressZeroAndAnUninitialisedCoreDoNothing) {
    dmm();
    core->GPIBWrite(5, "X");
    EXPECT_EQ(core->GPIBRead(5, "READ?"), "");
    initOn(typGPIB_NI);
    core->GPIBWrite(0, "X");
    EXPECT_EQ(core->GPIBRead(0, "READ?"), "");
    core->GPIBOpen(0, "");
    EXPECT_TRUE(bus.niCalls.isEmpty());
    EXPECT_TRUE(log().isEmpty());
}

// The two libraries end a reply differently. NI drops the last byte, whatever it is, so "12" gives
// "1" but a NUL or CR inside stays. VISA drops NUL, CR and LF wherever they stand and keeps the
// rest.
TEST_F(GpibBusTest, RepliesOfAnyShapeOnBothLibraries) {
    struct Case {
        const char *name;
        QByteArray reply;
        QString ni, visa;
    };
    // With its line feed this makes 3001 bytes, which takes three reads of 1024, so the pieces
    // must be joined without loss.
    const QByteArray big(3000, 'A');
    const Case cases[] = {
        {"one digit and LF", "7\n", "7", "7"},
        {"NUL and CR inside", QByteArray("1\0002\r3\n", 6), QString::fromLatin1("1\0002\r3", 5), "123"},
        {"no terminator", "12", "1", "12"},
        {"longer than 1024 bytes", big + '\n', QString::fromLatin1(big), QString::fromLatin1(big)},
        {"empty", "", "", ""},
    };
    for (enumGPIBSupportType type : {typGPIB_NI, typGPIB_Agilent}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (type == typGPIB_NI ? " NI" : " VISA"));
            // A core initialised from here on talks to this bus and not to the fixture's, so it
            // must exist before the core.
            sim::SimGpibBus b;
            b.instrument(5).reply("Q?", c.reply);
            if (type == typGPIB_Agilent)
                b.failLoad(sim::SimGpibBus::Layer::NI, errFileNotFound);
            clsGPIBCore k;
            k.GPIBInit();
            // A No is queued before the read in case it asks something, so that the core is not
            // switched to deferred mode.
            prompter.answerMsgBox(vbNo);
            EXPECT_EQ(k.GPIBRead(5, "Q?"), type == typGPIB_NI ? c.ni : c.visa);
        }
    }
}

// The reply is cut to 65536 characters on all three back ends, and the log says so, since the
// caller cannot tell from the string alone.
TEST_F(GpibBusTest, ARepliesBeyondTheCapIsCutWithALogLine) {
    for (enumGPIBSupportType type : {typGPIB_NI, typGPIB_Agilent, typGPIB_Win9x}) {
        SCOPED_TRACE(int(type));
        sim::SimGpibBus b;
        b.instrument(5).reply("Q?", QByteArray(70000, 'B') + '\n');
        // Selects the back end by elimination: without NI the init takes VISA, and without both it
        // takes the device file.
        if (type != typGPIB_NI)
            b.failLoad(sim::SimGpibBus::Layer::NI, errFileNotFound);
        if (type == typGPIB_Win9x)
            b.failLoad(sim::SimGpibBus::Layer::VISA, errFileNotFound);
        clsGPIBCore k;
        k.GPIBInit();
        ASSERT_EQ(k.SupportType(), type);
        clearLog();
        EXPECT_EQ(k.GPIBRead(5, "Q?"), QString(65536, QLatin1Char('B')));
        EXPECT_TRUE(log().contains("> GPIBRead ( 5): reply cut at 65536 bytes"));
    }
}

// An instrument without a scripted reply lets the read time out. The status &HC000 in the question
// is the error bit &H8000 plus the time-out bit &H4000. Answering No keeps the core on the bus,
// and the read returns an empty string.
TEST_F(GpibBusTest, NiReadTimeOutGivesNoReadingAfterTheQuestion) {
    bus.instrument(5);  // answers nothing
    initOn(typGPIB_NI);
    prompter.answerMsgBox(vbNo);
    EXPECT_EQ(core->GPIBRead(5, "READ?"), "");
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked()[0].prompt,
              "error reading from device #5\r\nibsta = &HC000 < ERR TIMO>\r\niberr = EABO <Op. aborted>\r\nibcnt = 0x0"
              "\r\rContinue in deffered mode? (No communication will be pass to GPIB line)");
    EXPECT_EQ(prompter.asked()[0].title, "Error");
    EXPECT_EQ(prompter.asked()[0].style, vbYesNo | vbExclamation);
    EXPECT_FALSE(core->DefferedMode());
    // The board goes offline after the question, whatever the answer.
    EXPECT_EQ(bus.niCalls.mid(4, 1), QStringList{"ibonl(0, 0)"});
}

// The write has already failed when the question comes, and Yes does not send it again. It
// switches the core over, so the next write is only logged.
TEST_F(GpibBusTest, YesToAQuestionSwitchesToDeferredMode) {
    dmm();
    initOn(typGPIB_NI);
    bus.niFail(Op::Write, gpib::ENOL);
    prompter.answerMsgBox(vbYes);
    core->GPIBWrite(5, "VOLT 1");
    EXPECT_TRUE(prompter.msgBoxTexts().value(0).startsWith("Error sending the VOLT 1 command to device #5.\r\n"));
    EXPECT_TRUE(core->DefferedMode());
    EXPECT_TRUE(log().contains("Initiated in deffered mode (No GPIB data transfer)"));
    clearLog();
    core->GPIBWrite(5, "VOLT 2");
    EXPECT_EQ(log(), QStringList{">> DEFER GPIBWrite( 5): VOLT 2"});
}

// Whichever step fails, the count of opens must come back to 0. If it stayed up, the next read
// would use a stale descriptor instead of opening the bus.
TEST_F(GpibBusTest, FailuresOfEachNiStep) {
    struct Case {
        Op op;
        QString question;
    } cases[] = {
        {Op::Open, "Error opening device #5"},
        {Op::Clear, "Error clearing device #5"},
        {Op::Write, "Error sending the READ? command to device #5."},
        {Op::Read, "error reading from device #5"},
        {Op::Close, "Error closing device #5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.question.toStdString());
        dmm().clearReceived();
        initOn(typGPIB_NI);
        prompter.clear();
        // Each failure is armed for one call: the second read in the loop succeeds without
        // anything being reset.
        bus.niFail(c.op, gpib::EDVR);
        // A failed open leaves the descriptor the library returned, so later steps fail too.
        for (int i = 0; i < 6; ++i)
            prompter.answerMsgBox(vbNo);
        core->GPIBRead(5, "READ?");
        // How many questions follow depends on the step that failed, so just the first is
        // compared.
        ASSERT_GE(prompter.asked().size(), 1);
        EXPECT_TRUE(prompter.asked()[0].prompt.startsWith(c.question + "\r\nibsta = &H8000 < ERR>"));
        // The count is back at 0: the next read opens and closes normally.
        bus.clearCalls();
        EXPECT_EQ(core->GPIBRead(5, "READ?"), "7");
        EXPECT_EQ(bus.niCalls.first(), "ibdev(0, 5, 0, 13, 1, 0)");
        EXPECT_EQ(bus.niCalls.last(), "ibonl(0, 0)");
    }
}

// The core itself filters out address 0 alone; other impossible addresses travel on to the library
// and come back as its error. Addresses are logged two characters wide, which gives ": 5" but
// ":-3".
TEST_F(GpibBusTest, AddressesOutsideTheBusEndInTheBackEndsQuestion) {
    initOn(typGPIB_NI);
    prompter.answerMsgBox(vbNo);
    core->GPIBWrite(-3, "X");
    EXPECT_TRUE(prompter.msgBoxTexts().value(0).startsWith("Error opening device #-3\r\n"));
    EXPECT_TRUE(log().contains("> GPIBopen :-3 []"));

    sim::SimGpibBus b;
    b.failLoad(sim::SimGpibBus::Layer::NI, errFileNotFound);
    clsGPIBCore k;
    k.GPIBInit();
    // Removes the question of the NI part, so that the comparison below sees the VISA one alone.
    // That one carries no ibsta lines.
    prompter.clear();
    prompter.answerMsgBox(vbNo);
    EXPECT_EQ(k.GPIBRead(31, "X"), "");
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList{"Error opening device #31\r\rContinue in deffered mode? (No communication will be passed to "
                          "GPIB line)"});
}

// With nobody at the address the clear already fails, before any data is sent. The send fails too
// and asks again, hence two answers.
TEST_F(GpibBusTest, NoListenerOnNi) {
    bus.instrument(9).setListening(false);
    initOn(typGPIB_NI);
    prompter.answerMsgBox(vbNo);
    prompter.answerMsgBox(vbNo);
    core->GPIBWrite(9, "X");
    EXPECT_TRUE(prompter.msgBoxTexts().value(0).startsWith("Error clearing device #9\r\nibsta = &H8000 < ERR>\r\n"
                                                            "iberr = ENOL <No Listener>"));
}

// The degree sign goes out as the single byte B0, not as its two UTF-8 bytes. The expected literal
// is split because "C" is a hex digit and would be read as part of the escape.
TEST_F(GpibBusTest, CommandsGoOutAsEightBitText) {
    dmm();
    initOn(typGPIB_NI);
    core->GPIBWrite(5, QString::fromUtf8("TEMP 25°C"));
    EXPECT_EQ(bus.instrument(5).received().last(), QByteArray("TEMP 25\xB0" "C"));
    // The length is given explicitly, as the text would otherwise end at its NUL. All three bytes
    // have to arrive.
    core->GPIBWrite(5, QString::fromLatin1("A\0B", 3));
    EXPECT_EQ(bus.instrument(5).received().last(), QByteArray("A\0B", 3));
}

// Opens are counted and just the first one reaches the library. The address of an inner open or
// read is not used to switch devices, so reading from 6 here gets the answer of instrument 5.
TEST_F(GpibBusTest, OneHandleForNestedOpens) {
    dmm();
    bus.instrument(6).reply("READ?", "6\n");
    initOn(typGPIB_NI);
    core->GPIBOpen(5, "outer");
    core->GPIBOpen(6, "inner");
    // The handle stays with the first address until the count is back at 0.
    EXPECT_EQ(core->GPIBRead(6, "READ?"), "7");
    core->GPIBClose(6);
    core->GPIBClose(5);
    // One ibdev for two opens and a read. The board is released by the last close.
    EXPECT_EQ(bus.niCalls.filter("ibdev").size(), 1);
    EXPECT_EQ(bus.niCalls.last(), "ibonl(0, 0)");
}

// A surplus close must not push the count below 0: the read after it would then not open the bus.
// The read at the end proves that it still does.
TEST_F(GpibBusTest, CloseWithoutOpenDoesNothing) {
    dmm();
    for (enumGPIBSupportType type : {typGPIB_NI, typGPIB_Agilent}) {
        sim::SimGpibBus b;
        b.instrument(5).reply("READ?", "7\n");
        if (type == typGPIB_Agilent)
            b.failLoad(sim::SimGpibBus::Layer::NI, errFileNotFound);
        clsGPIBCore k;
        k.GPIBInit();
        b.clearCalls();
        // The VISA discovery may already have queried the instrument during the init, so its
        // record is emptied to make the count of 1 below exact.
        b.instrument(5).clearReceived();
        clearLog();
        k.GPIBClose(5);
        EXPECT_TRUE(b.niCalls.isEmpty() && b.visaCalls.isEmpty());
        EXPECT_TRUE(log().isEmpty());
        EXPECT_EQ(k.GPIBRead(5, "READ?"), "7");
        EXPECT_EQ(b.instrument(5).received().size(), 1);
    }
}

// The core keeps events running while it waits for a reply, so a timer can call into it. Such
// calls return at once without touching the bus, because there is one handle and the read is using
// it.
TEST_F(GpibBusTest, TimerCallsDuringASlowReadAreRefused) {
    useVirtualClock();
    for (enumGPIBSupportType type : {typGPIB_NI, typGPIB_Agilent}) {
        SCOPED_TRACE(type);
        sim::SimGpibBus b;
        // The reply takes 2000 ms of virtual time, so the timer at 500 ms falls well inside the
        // read.
        b.instrument(5).reply("READ?", "5\n", 2000);
        b.instrument(7).reply("READ?", "7\n");
        if (type == typGPIB_Agilent)
            b.failLoad(sim::SimGpibBus::Layer::NI, errFileNotFound);
        clsGPIBCore k;
        k.GPIBInit();
        b.instrument(7).clearReceived();
        // Differs from the empty string a refused read returns, so the check below also proves
        // that the timer ran.
        QString nested = "untouched";
        const double start = vclock->nowMs();
        vclock->at(start + 500, [&] {
            nested = k.GPIBRead(7, "READ?");
            k.GPIBWrite(7, "VOLT 1");
            k.GPIBReset();
            k.GPIBBye();
        });
        EXPECT_EQ(k.GPIBRead(5, "READ?"), "5");
        EXPECT_EQ(nested, "");
        EXPECT_TRUE(b.instrument(7).received().isEmpty());
        // The GPIBBye from the timer was refused as well; otherwise the core would be shut down
        // under the read.
        EXPECT_TRUE(k.Initialised());
        EXPECT_GE(vclock->nowMs() - start, 2000);
        // Once the read has ended the guard is down again.
        EXPECT_EQ(k.GPIBRead(7, "READ?"), "7");
    }
}

// The two kinds of failure differ in how far the write gets. A full disk loses its one line and
// the write carries on to LOCAL; another error stops it at once.
TEST_F(GpibBusTest, DeviceFileWriteErrors) {
    dmm();
    initOn(typGPIB_Win9x);
    // A full disk is shown and the write goes on with its next line.
    bus.fileFailPrint(errDiskFull, "OUTPUT");
    core->GPIBWrite(5, "VOLT 1");
    // The OUTPUT line was the one that failed, so the box names the command that did not go out,
    // and the file shows the three other lines.
    EXPECT_EQ(prompter.msgBoxTexts(), QStringList{"Error writing to Output stream [ 5]VOLT 1"});
    EXPECT_EQ(prompter.asked()[0].style, vbCritical);
    EXPECT_EQ(bus.fileLines, (QStringList{"REMOTE 5", "SPOLL 5", "LOCAL 5"}));
    // Any other failure ends the write with a log line, the file closed.
    bus.clearCalls();
    clearLog();
    bus.fileFailPrint(errBadFileNameOrNumber, "SPOLL");
    core->GPIBWrite(5, "VOLT 2");
    // The error line takes the place of the write and close lines. LOCAL is not sent either, as
    // the serial poll before it failed.
    EXPECT_EQ(log(), (QStringList{"> GPIBopen : 5 []", "ERR 101: Failed Write :[ 5] VOLT 2"}));
    EXPECT_EQ(bus.fileLines, (QStringList{"REMOTE 5", "OUTPUT 5 END;VOLT 2"}));
    EXPECT_FALSE(bus.fileOpen());
}

// Cancel brings the caller back with the core still not deferred, and OK switches it over. The
// failure is armed again for the second open, since it applies to one.
TEST_F(GpibBusTest, FailedOpenAsksAndCancelOnlyReturns) {
    initOn(typGPIB_Win9x);
    bus.fileFailOpen(errFileNotFound);
    prompter.answerMsgBox(vbCancel);
    core->GPIBOpen(5, "dmm");
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList{" Failed GPIBOpen(5[dmm]\r\n Continue Program execution in deffered mode? ( cancel will "
                          "terminate program )"});
    EXPECT_EQ(prompter.asked()[0].style, vbOKCancel | vbExclamation);
    EXPECT_FALSE(core->DefferedMode());
    bus.fileFailOpen(errFileNotFound);
    prompter.answerMsgBox(vbOK);
    core->GPIBOpen(5, "dmm");
    EXPECT_TRUE(core->DefferedMode());
}

// The answer No lets the read finish normally: it returns an empty string and still logs a reply
// line with nothing after the colon.
TEST_F(GpibBusTest, DeviceFileReadWithoutAnswerAsksAndGoesOn) {
    bus.instrument(5);
    initOn(typGPIB_Win9x);
    prompter.answerMsgBox(vbNo);
    EXPECT_EQ(core->GPIBRead(5, "READ?"), "");
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList{" Failed GPIBRead(5\r\n Continue Program execution in deffered mode?"});
    EXPECT_EQ(prompter.asked()[0].title, "WinQuill ERROR:");
    EXPECT_EQ(log().last(), "> GPIBRead ( 5):");
}

// Uses GPIBInit directly, because the question and the log lines of the discovery itself are what
// is checked. Instrument 7 is found but cannot be opened; after the No the search has to reach 9.
TEST_F(GpibBusTest, VisaDiscoveryGoesOnPastAnInstrumentItCannotOpen) {
    bus.failLoad(sim::SimGpibBus::Layer::NI, errFileNotFound);
    bus.instrument(7, 1);  // listed on board 1, opened on board 0
    bus.instrument(9).reply("*IDN?", "NINE\n");
    prompter.answerMsgBox(vbNo);
    core->GPIBInit();
    EXPECT_EQ(core->SupportType(), typGPIB_Agilent);
    EXPECT_EQ(prompter.msgBoxTexts().size(), 1);
    EXPECT_TRUE(prompter.msgBoxTexts().value(0).startsWith("Error opening device #7"));
    EXPECT_TRUE(log().contains("NINE"));
    // The query goes out padded, in the one fixed format.
    EXPECT_EQ(bus.instrument(9).received().value(0), QByteArray("*IDN?").leftJustified(128, ' ') + '\n');
}

// A write tells its caller whether the command reached the bus; one refused
// leaves one line, even while the log is suppressed.
TEST_F(GpibBusTest, ARefusedWriteSaysSoToItsCaller) {
    // Needed for the last part, where a timer has to fire in the middle of a read.
    useVirtualClock();
    struct Case {
        const char *name;
        // Brings the core into the state under test. It runs before the log is cleared, so the
        // lines of the init do not count.
        std::function<void(clsGPIBCore &, sim::SimGpibBus &)> arrange;
        bool sent;
        QStringList lines;
    };
    const Case cases[] = {
        {"sent on NI-488.2", [](clsGPIBCore &k, sim::SimGpibBus &) { k.GPIBInit(); }, true,
         {"> GPIBopen : 5 []", "> GPIBwrite ( 5): VOLT 1", "> GPIBclose : 5"}},
        {"sent on VISA",
         [](clsGPIBCore &k, sim::SimGpibBus &b) {
             b.failLoad(sim::SimGpibBus::Layer::NI, errFileNotFound);
             k.GPIBInit();
         },
         true, {"> GPIBopen : 5 []", "> GPIBwrite ( 5): VOLT 1", "> GPIBclose : 5"}},
        {"not initialised", [](clsGPIBCore &k, sim::SimGpibBus &) { k.setSuppressLog(true); }, false,
         {"> GPIBwrite ( 5): NOT SENT, the bus is not initialised: VOLT 1"}},
        {"deferred", [](clsGPIBCore &k, sim::SimGpibBus &) { k.GPIBInit(true); }, false,
         {">> DEFER GPIBWrite( 5): VOLT 1"}},
        {"nobody listens, and the question is answered No",
         [this](clsGPIBCore &k, sim::SimGpibBus &b) {
             k.GPIBInit();
             b.instrument(5).setListening(false);
             // The clear and the send fail, each with its question.
             prompter.answerMsgBox(vbNo);
             prompter.answerMsgBox(vbNo);
         },
         false, {"> GPIBopen : 5 []", "> GPIBwrite ( 5): VOLT 1", "> GPIBclose : 5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimGpibBus b;
        b.instrument(5);
        clsGPIBCore k;
        c.arrange(k, b);
        // Drops whatever the init sent to the instrument, so that one entry or none stands for the
        // write alone.
        b.instrument(5).clearReceived();
        clearLog();
        // In the last case the log reads just like that of a successful write, so the returned
        // value is what tells the caller that nothing was sent.
        EXPECT_EQ(k.GPIBWrite(5, "VOLT 1"), c.sent);
        EXPECT_EQ(log(), c.lines);
        EXPECT_EQ(b.instrument(5).received().size(), c.sent ? 1 : 0);
    }

    // A write while a read waits for its instrument is refused, not queued.
    sim::SimGpibBus b;
    b.instrument(5).reply("READ?", "5\n", 2000);
    b.instrument(7);
    clsGPIBCore k;
    // The second argument suppresses the log. The read therefore leaves no lines, and the refusal
    // is the one line expected at the end.
    k.GPIBInit(false, true);
    // Starts as true, so that the false checked below can come only from the refused call.
    bool nested = true;
    vclock->at(vclock->nowMs() + 500, [&] { nested = k.GPIBWrite(7, "VOLT 1"); });
    clearLog();
    EXPECT_EQ(k.GPIBRead(5, "READ?"), "5");
    EXPECT_FALSE(nested);
    EXPECT_TRUE(b.instrument(7).received().isEmpty());
    EXPECT_EQ(log(), QStringList{"> GPIBwrite ( 7): NOT SENT, another transfer is in progress: VOLT 1"});
}

// Initialising the bus again from a timer while a read waits would take the
// handle from under the read: it is refused with an error the caller shows.
TEST_F(GpibBusTest, InitDuringATransferIsRefusedAndTheTransferKeepsItsHandle) {
    useVirtualClock();
    for (enumGPIBSupportType type : {typGPIB_NI, typGPIB_Agilent}) {
        SCOPED_TRACE(type);
        sim::SimGpibBus b;
        b.instrument(5).reply("READ?", "5\n", 2000);
        if (type == typGPIB_Agilent)
            b.failLoad(sim::SimGpibBus::Layer::NI, errFileNotFound);
        clsGPIBCore k;
        k.GPIBInit();
        b.clearCalls();
        // 0 stands for no error, so the 1003 expected below also shows that the timer really ran.
        long refused = 0;
        vclock->at(vclock->nowMs() + 500, [&] { refused = test::errorOf([&] { k.GPIBInit(false, true); }); });
        EXPECT_EQ(k.GPIBRead(5, "READ?"), "5");
        EXPECT_EQ(refused, 1003);
        // The refused init asked for a suppressed log. It must fail before it takes over any of
        // its arguments.
        EXPECT_FALSE(k.SuppressLog());
        EXPECT_EQ(k.SupportType(), type);
        if (type == typGPIB_NI) {
            // One descriptor, opened and released once, the board never taken offline under the read.
            EXPECT_EQ(b.niCalls, (QStringList{"ibdev(0, 5, 0, 13, 1, 0)", "ibclr(32)", "ibwrt(32, READ?)",
                                              "ibrd(32, 1024)", "ibonl(32, 0)", "ibonl(0, 0)"}));
        } else {
            // For VISA one session opened and one closed is the sign that the read kept its handle
            // throughout.
            EXPECT_EQ(b.visaCalls.filter("viOpen").size(), 1);
            EXPECT_EQ(b.visaCalls.filter("viClose").size(), 1);
        }
        // The next transfer opens the bus as the first did: nothing leaked.
        b.clearCalls();
        EXPECT_EQ(k.GPIBRead(5, "READ?"), "5");
        if (type == typGPIB_NI) {
            EXPECT_EQ(b.niCalls.first(), "ibdev(0, 5, 0, 13, 1, 0)");
        }
        // Once the read has ended, an init runs again.
        EXPECT_EQ(test::errorOf([&] { k.GPIBInit(false, true); }), 0);
        // This time the argument is taken over, which shows that the init ran through and did not
        // merely return without an error.
        EXPECT_TRUE(k.SuppressLog());
    }
}
