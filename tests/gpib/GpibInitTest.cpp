// The choice of the back end, deferred mode, reset and shut-down of the core.
#include "GpibTestSupport.h"

#include "gpib/core/GpibBackEnds.h"
#include "gpib/core/GpibStatusText.h"

#include <QFile>
#include <QLibrary>

using namespace kx;
using Layer = sim::SimGpibBus::Layer;

namespace {

// The tests compare whole console lines, so these texts have to match the core's letter for
// letter, "deffered" included.
const QString kNormal = QStringLiteral("Initiated in normal mode (Full GPIB data transfer)");
const QString kDeferred = QStringLiteral("Initiated in deffered mode (No GPIB data transfer)");
const QString kLogOn = QStringLiteral("Log enabled by setting SuppressLog=False");

} // namespace

class GpibInitTest : public test::GpibTest {};

// Every case builds its own bus and core, so a failure arranged in one case does not reach the
// next. The cases follow the order NI, VISA, device file: a layer that fails logs its failure and
// the next one is tried.
TEST_F(GpibInitTest, ChainOfBackEnds) {
    struct Case {
        const char *name;
        std::function<void(sim::SimGpibBus &)> arrange;
        // The complete console output in order: a line too many fails the case just as a missing
        // one does.
        QStringList lines;
        enumGPIBSupportType type;
        // Deferred does not imply uninitialised. A core that found no back end ends deferred and
        // not initialised, while GPIBInit(true) ends deferred and initialised.
        bool deferred;
        bool initialised;
    };
    const Case cases[] = {
        {"NI works", [](sim::SimGpibBus &) {},
         {kNormal, "> Card initialized - NI support is active", kLogOn}, typGPIB_NI, false, true},
        {"NI missing, VISA finds one instrument",
         [](sim::SimGpibBus &b) {
             // The error number selects the logged text: errFileNotFound gives "File not found:
             // libgpib.so.0", errDllLoad in the next case gives "Error in loading DLL
             // libgpib.so.0". Both lead on to VISA.
             b.failLoad(Layer::NI, errFileNotFound);
             // With an instrument present, the VISA initialisation asks for its identity: open,
             // write, read and close at address 5 are logged, then the reply without its CR LF.
             // With no instrument, as in the next case, those lines are absent.
             b.instrument(5).reply("*IDN?", "ACME,DMM,1\r\n");
         },
         {kNormal, "National Instruments GPIB support failed.", "File not found: libgpib.so.0",
          "> GPIBopen : 5 [Initialisation]", "> GPIBwrite ( 5):*IDN?", "> GPIBRead ( 5):ACME,DMM,1",
          "> GPIBclose : 5", "ACME,DMM,1", "> Card initialized - Agilent support is active", kLogOn},
         typGPIB_Agilent, false, true},
        {"VISA with no instrument",
         [](sim::SimGpibBus &b) { b.failLoad(Layer::NI, errDllLoad); },
         {kNormal, "National Instruments GPIB support failed.", "Error in loading DLL libgpib.so.0",
          "> Card initialized - Agilent support is active", kLogOn},
         typGPIB_Agilent, false, true},
        {"NI without board, VISA resource manager fails, device file works",
         [](sim::SimGpibBus &b) {
             // NI fails here in a call to the library and not while loading, so both kinds of
             // failure have to lead to the next layer.
             b.niFailSendIFC(gpib::ENEB);
             b.visaFailOpenDefaultRM(gpib::VI_ERROR_TMO, "No VISA here");
         },
         // The NI status texts start with an empty line, where the console stops.
         {kNormal, "National Instruments GPIB support failed.", "1002:No VISA here", "Agilent GPIB support failed.",
          "No VISA here", "> Card initialized - Win9x support", kLogOn},
         typGPIB_Win9x, false, true},
        {"all fail on this system",
         [](sim::SimGpibBus &b) {
             b.failLoad(Layer::NI, errFileNotFound);
             b.failLoad(Layer::VISA, errFileNotFound);
             // The case above reaches the device file without this setting, so the simulated bus
             // has it on from the start. Switching it off makes the last layer refuse because of
             // the system, with no file error involved.
             b.setWin9x(false);
         },
         {kNormal, "National Instruments GPIB support failed.", "File not found: libgpib.so.0",
          "53:File not found: libvisa.so", "Agilent GPIB support failed.", "File not found: libvisa.so",
          "Win9x GPIB support failed.", "gpib-32.dll GPIB support works with Win9x only."},
         typGPIB_NotRecognised, true, false},
        {"a missing device file ends the chain",
         [](sim::SimGpibBus &b) {
             b.failLoad(Layer::NI, errFileNotFound);
             b.failLoad(Layer::VISA, errFileNotFound);
             // The number that sends NI and VISA on to the next layer is logged here as "> Unknown
             // error:", without the "Win9x GPIB support failed." line. The core still ends in the
             // same state as in the case above.
             b.fileFailOpen(errFileNotFound);
         },
         {kNormal, "National Instruments GPIB support failed.", "File not found: libgpib.so.0",
          "53:File not found: libvisa.so", "Agilent GPIB support failed.", "File not found: libvisa.so",
          "> Unknown error:File not found"},
         typGPIB_NotRecognised, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimGpibBus b;
        c.arrange(b);
        // Declared after the bus, so it is destroyed first, while the bus still exists.
        clsGPIBCore k;
        clearLog();
        k.GPIBInit();
        EXPECT_EQ(log(), c.lines);
        EXPECT_EQ(k.SupportType(), c.type);
        EXPECT_EQ(k.DefferedMode(), c.deferred);
        EXPECT_EQ(k.Initialised(), c.initialised);
        if (!c.initialised) {
            // A write that never left says so, to its caller and in the log.
            clearLog();
            // The core is deferred here too, but being uninitialised takes precedence: the log
            // shows NOT SENT instead of the ">> DEFER" line that an initialised, deferred core
            // writes.
            EXPECT_FALSE(k.GPIBWrite(5, "VOLT 1"));
            EXPECT_EQ(log(), QStringList{"> GPIBwrite ( 5): NOT SENT, the bus is not initialised: VOLT 1"});
        }
    }
}

TEST_F(GpibInitTest, DeviceFileSetUpWritesItsFourLines) {
    initOn(typGPIB_Win9x);
    // initOn has cleared the record of its own initialisation, so a second run is needed to see
    // the lines. It starts at the device file again.
    core->GPIBInit();
    EXPECT_EQ(bus.fileLines, (QStringList{"ABORT", "RESET", "GPIBEOS OUT CR LF", "GPIBEOS IN LF"}));
    EXPECT_FALSE(bus.fileOpen());
}

TEST_F(GpibInitTest, DeferredInitTouchesNoBackEnd) {
    core->GPIBInit(true);
    EXPECT_EQ(log(), (QStringList{kDeferred, "> DEFER - All GPIB calls are bypassed.", kLogOn}));
    EXPECT_TRUE(core->Initialised());
    EXPECT_TRUE(bus.niCalls.isEmpty());
    EXPECT_TRUE(bus.visaCalls.isEmpty());
    clearLog();
    core->GPIBWrite(5, "VOLT 1");
    // The address is padded to two characters, so 5 is logged as "( 5)".
    EXPECT_EQ(log(), QStringList{">> DEFER GPIBWrite( 5): VOLT 1"});
}

TEST_F(GpibInitTest, MissingArgumentsKeepBothProperties) {
    core->setDefferedMode(true);
    core->setSuppressLog(true);
    // setSuppressLog writes the same "Log suppressed" line itself. Clearing it here ensures that
    // the one compared below comes from GPIBInit.
    clearLog();
    core->GPIBInit();
    // The bypass line is hidden by the suppressed log; the property lines are not.
    EXPECT_EQ(log(), (QStringList{kDeferred, "Log suppressed by setting SuppressLog=True"}));
    EXPECT_TRUE(core->DefferedMode());
    EXPECT_TRUE(core->SuppressLog());
}

TEST_F(GpibInitTest, NextInitStartsWhereTheLastEnded) {
    initOn(typGPIB_Agilent);
    core->GPIBInit();
    EXPECT_TRUE(bus.niCalls.isEmpty());
    // value(0) yields an empty string for an empty list, so a call that was not made fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(bus.visaCalls.value(0), "viOpenDefaultRM");
    EXPECT_EQ(core->SupportType(), typGPIB_Agilent);
}

TEST_F(GpibInitTest, NotAttachedBoxLeavesEverythingAsItWas) {
    initOn(typGPIB_Win9x);
    // This number is treated differently from errFileNotFound in the chain test: it brings up a
    // message box and keeps the support type and mode, where the other leaves the core deferred
    // with no type recognised.
    bus.fileFailOpen(errBadFileNameOrNumber);
    core->GPIBInit();
    EXPECT_EQ(prompter.msgBoxTexts().value(0),
              "The device is either not attached or not powered. Check connection and retry ");
    EXPECT_EQ(core->SupportType(), typGPIB_Win9x);
    EXPECT_FALSE(core->DefferedMode());
    // Busy was cleared: the core still works.
    core->GPIBWrite(5, "X");
    EXPECT_TRUE(bus.fileLines.contains("OUTPUT 5 END;X"));
}

TEST_F(GpibInitTest, SuppressLogEventIsRaisedOnceAndItsHandlerCannotChangeIt) {
    int raised = 0;
    // SuppressLog is the name of both the getter and the signal; qOverload<bool> picks the signal,
    // which takes the new value.
    QObject::connect(core.get(), qOverload<bool>(&clsGPIBCore::SuppressLog), core.get(), [&](bool v) {
        ++raised;
        // This calls the setter again while it is still raising the signal. The nested call with
        // false must have no effect: raised stays at 1, the property stays true and no second line
        // is logged.
        core->setSuppressLog(!v);
    });
    core->setSuppressLog(true);
    EXPECT_TRUE(core->SuppressLog());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(log(), QStringList{"Log suppressed by setting SuppressLog=True"});
    core->logentry("hidden");
    // The second argument lets a line through although the log is suppressed.
    core->logentry("shown", true);
    EXPECT_EQ(log().last(), "shown");
}

TEST_F(GpibInitTest, ResetPerBackEnd) {
    initOn(typGPIB_NI);
    core->GPIBReset();
    // A list that names no device, ended as the library expects.
    EXPECT_EQ(bus.niCalls, QStringList{"ResetSys(0, [65535])"});
    EXPECT_EQ(log(), QStringList{"> GPIBreset : Board Reset"});
    clearLog();
    core->setDefferedMode(true);
    clearLog();
    core->GPIBReset();
    EXPECT_EQ(log(), QStringList{"> DEFER GPIBreset : Board NOT Reset"});
}

TEST_F(GpibInitTest, ResetOfTheDeviceFileRaisesItsErrorToTheCaller) {
    initOn(typGPIB_Win9x);
    // The arranged failure is used up by one open: the first reset meets it, the second succeeds
    // and writes the single RESET line.
    bus.fileFailOpen(errFileNotFound);
    EXPECT_EQ(test::errorOf([&] { core->GPIBReset(); }), errFileNotFound);
    // Busy is clear again.
    core->GPIBReset();
    EXPECT_EQ(bus.fileLines, QStringList{"RESET"});
}

TEST_F(GpibInitTest, ByeEndsTheBusAndUnloadsTheConsole) {
    initOn(typGPIB_Win9x);
    core->GPIBBye();
    EXPECT_EQ(bus.fileLines, (QStringList{"ABORT", "LOCAL", "RESET"}));
    EXPECT_FALSE(core->Initialised());
    EXPECT_FALSE(bus.fileOpen());
    EXPECT_EQ(logConsole().window(), nullptr);
    // Drops the three closing lines, so that the empty list below speaks for the write alone.
    bus.clearCalls();
    core->GPIBWrite(5, "X");
    EXPECT_TRUE(bus.fileLines.isEmpty());
}

TEST_F(GpibInitTest, ByeClosesOnlyTheCoresOwnDeviceFile) {
    initOn(typGPIB_Win9x);
    QFile other(tempPath("other.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // A line write that fails inside an open leaves the core's device file open.
    bus.fileFailPrint(errBadFileNameOrNumber, "REMOTE");
    // The answer is set before GPIBOpen because the failing line leads to a message box inside
    // that call.
    prompter.answerMsgBox(vbCancel);
    core->GPIBOpen(5, "");
    // Without the file being open at this point, the check after GPIBBye would prove nothing.
    EXPECT_TRUE(bus.fileOpen());
    core->GPIBBye();
    EXPECT_FALSE(bus.fileOpen());
    EXPECT_TRUE(other.isOpen());
    EXPECT_GT(other.write("still open"), 0);
}

TEST_F(GpibInitTest, ByeInDeferredModeLogsAndSendsNothing) {
    core->GPIBInit(true);
    clearLog();
    core->GPIBBye();
    // Runs the events still posted, so that a window brought back by a delayed one would be
    // noticed.
    processEvents();
    EXPECT_EQ(logConsole().window(), nullptr);
    EXPECT_TRUE(bus.niCalls.isEmpty());
}

TEST_F(GpibInitTest, ReleasingTheCoreUnloadsTheConsoleAndForgetsTheCore) {
    core->GPIBInit(true);
    EXPECT_EQ(logConsole().gpibCore(), core.get());
    // The console holds a plain pointer to the core after GPIBInit, so the core's destruction has
    // to clear it or it would dangle.
    core.reset();
    EXPECT_EQ(logConsole().window(), nullptr);
    EXPECT_EQ(logConsole().gpibCore(), nullptr);
}

TEST(GpibStatusTextTest, NiStatusTexts) {
    struct Case {
        // In 0x8100, bit 15 gives ERR and bit 8 gives CMPL. The two bits of 0x0600 have no name,
        // so its list is empty, and 0xFFFF yields 14 names for 16 bits. A count of -1 is shown
        // with four digits, 0xFFFF.
        int sta, err, cnt;
        QString ibsta, iberr, ibcnt;
    } cases[] = {
        {0x8000, 2, 0, "\r\nibsta = &H8000 < ERR>", "\r\niberr = ENOL <No Listener>", "\r\nibcnt = 0x0"},
        {0xFFFF, 20, 255,
         "\r\nibsta = &HFFFF < ERR TIMO END SRQI RQS CMPL LOK REM CIC ATN TACS LACS DTAS DCAS>",
         "\r\niberr = ETAB <Table overflow>", "\r\nibcnt = 0xFF"},
        {0x0600, 0, -1, "\r\nibsta = &H600 <>", "\r\nNo error, iberr =  0", "\r\nibcnt = 0xFFFF"},
        {0x8100, 9, 16, "\r\nibsta = &H8100 < ERR CMPL>", "", "\r\nibcnt = 0x10"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(gpib::ibstaLiteral(c.sta), c.ibsta);
        // The status is passed along because its ERR bit decides the text: 0x0600 lacks it and
        // gives "No error", while 0x8100 has it but error 9 has no name, so the text is empty.
        EXPECT_EQ(gpib::iberrLiteral(c.sta, c.err), c.iberr);
        EXPECT_EQ(gpib::ibcntLiteral(c.cnt), c.ibcnt);
    }
}

// The product's layers, with no GPIB library installed (as on the build machines).
class GpibRealLoaderTest : public test::GpibTest {};

TEST_F(GpibRealLoaderTest, WithoutLibrariesAllFailAndTheCoreIsDeferred) {
    // The lines expected below hold only where neither library can be loaded, so a machine that
    // has one skips the test.
    if (QLibrary(QLatin1String(gpib::kNiLibraryFile)).load() || QLibrary(QLatin1String(gpib::kVisaLibraryFile)).load())
        GTEST_SKIP() << "a GPIB library is installed here";
    // Replaces the simulated layers with the product's own, which has to happen before GPIBInit
    // runs.
    gpib::setGpibBackEnds({});
    clsGPIBCore k;
    clearLog();
    k.GPIBInit();
    EXPECT_EQ(log(), (QStringList{kNormal, "National Instruments GPIB support failed.", "File not found: libgpib.so.0",
                                  "53:File not found: libvisa.so", "Agilent GPIB support failed.",
                                  "File not found: libvisa.so", "Win9x GPIB support failed.",
                                  "gpib-32.dll GPIB support works with Win9x only."}));
    EXPECT_TRUE(k.DefferedMode());
    EXPECT_FALSE(k.Initialised());
}

TEST_F(GpibRealLoaderTest, BrokenLibrariesAndMissingEntryPointsAreLoadErrors) {
    const QString garbage = tempPath("libgarbage.so");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    // Closing flushes the text to disk, so the loader finds a file that exists but is no library.
    f.close();
    struct Case {
        QString file;
        // Both loaders must report the same number: errFileNotFound only for an absent file,
        // errDllLoad for one that is there but cannot be used.
        long number;
    } cases[] = {
        {tempPath("libnothere.so"), errFileNotFound},
        {garbage, errDllLoad},
        {"libc.so.6", errDllLoad},  // there, but without a GPIB entry point
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(test::errorOf([&] { gpib::loadNiLibrary(c.file); }), c.number);
        EXPECT_EQ(test::errorOf([&] { gpib::loadVisaLibrary(c.file); }), c.number);
    }
}
