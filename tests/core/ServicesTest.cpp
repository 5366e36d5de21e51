/*
 * Checks the runtime services that form code leans on: reading values as numbers, text files,
 * message boxes, waiting, and finding controls and their properties. The tests call the kx
 * functions directly, and many run the code over a table of inputs and expected results. Failures
 * are compared by number through test::errorOf, so numbers such as 13 for a text that is no number
 * and 438 for a member that a control or host lacks are part of the behaviour callers meet. The
 * text file tests widen step by step: first the code page alone, then UTF-8 behind its mark, then
 * files that mix the two.
 */
#include "kxTestFiles.h"
#include "kxTestFixture.h"

#include "kxCtrlProps.h"
#include "kxTextFile.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxHostWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QLocale>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

using namespace kx;

// Adds nothing to the base fixture, which supplies the prompter, the temporary folder and the
// virtual clock that the tests use without declaring them. GoogleTest builds a new fixture object
// for every test.
class ServicesTest : public test::KxTest {};

// An invalid QVariant stands for an empty value and counts as 0, while a text has to hold a number
// or the conversion raises 13.
TEST_F(ServicesTest, EmptyValueCountsAsZeroAndTextMustBeNumeric) {
    EXPECT_EQ(toNumber(QVariant()), 0.0);
    // True is -1, not 1, so a sum or comparison over converted flags has to expect the negative
    // value.
    EXPECT_EQ(toNumber(QVariant(true)), -1.0);
    EXPECT_EQ(toNumber(QVariant(QStringLiteral(" 2.5 "))), 2.5);
    EXPECT_TRUE(equalsNumber(QVariant(), 0));
    ASSERT_EQ(test::errorOf([] { toNumber(QVariant(QStringLiteral("abc"))); }), 13);
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding halves up would give
    // 3 for the first.
    EXPECT_EQ(toLong(QVariant(2.5)), 2);
    EXPECT_EQ(toLong(QVariant(3.5)), 4);
    // toLong is bound to 32 bits, and 1e12 lies far beyond 2147483647, so it raises an error
    // instead of wrapping round.
    EXPECT_THROW(toLong(QVariant(1e12)), Error);
}

TEST_F(ServicesTest, TextsReadAsNumbersAsTheCLocaleReadsThem) {
    // Whole numbers take a short way; every text must still read as the C
    // locale reads it, or fail where it fails.
    const QString texts[] = {"0", "-0", "7", "007", "-42", " 12 ", "123456789012345", "-999999999999999",
                             "1234567890123456", "99999999999999999999", "+5", "1e3", "2.5", "-", "--1", "1-",
                             "١٢", "12a", "&H1F", "&hff", "1,000"};
    // The texts sit on both sides of where a short way for whole numbers could go wrong: leading
    // zeros, a lone or doubled sign, digits that are not ASCII, and lengths from 15 digits up to
    // 20, which no 64-bit integer holds.
    for (const QString &t : texts) {
        bool ok = false;
        // Qt's C locale is the reference, so no expected values are written out by hand. The text
        // is trimmed first because toNumber takes blanks around a number, as in " 12 ".
        const double expected = QLocale::c().toDouble(t.trimmed(), &ok);
        // Hexadecimal texts such as "&hff" are unknown to QLocale, so they would land in the error
        // branch without this exception. For them the loop only checks that toNumber raises
        // nothing; a value is compared after the loop.
        if (ok || t.trimmed().startsWith("&H", Qt::CaseInsensitive)) {
            const double got = toNumber(QVariant(t));
            if (ok) {
                EXPECT_EQ(got, expected) << t.toStdString();
                // 0.0 and -0.0 compare equal, so only the sign bit shows that "-0" kept its sign.
                // A short way through an integer would lose it.
                EXPECT_EQ(std::signbit(got), std::signbit(expected)) << t.toStdString();
            }
        } else {
            EXPECT_EQ(test::errorOf([&] { toNumber(QVariant(t)); }), 13) << t.toStdString();
        }
    }
    // 1 * 16 + 15 = 31.
    EXPECT_EQ(toNumber(QVariant(QStringLiteral("&H1F"))), 31.0);
    // The two ends of the 32-bit range: -2147483648 is still a valid result, while 2147483648 is
    // one more than the largest and must raise an error.
    EXPECT_EQ(toLong(QVariant(QStringLiteral("-2147483648"))), std::numeric_limits<qint32>::min());
    EXPECT_THROW(toLong(QVariant(QStringLiteral("2147483648"))), Error);
}

// Checks the bytes on disk apart from the reading back, since a writer and a reader with the same
// mistake would still agree with each other.
TEST_F(ServicesTest, AnsiFilesKeepBytesAndSaveAtomically) {
    const QString path = tempPath("a.txt");
    const QString text = QStringLiteral("caf\u00e9 \u20ac\r\nline2\r\n");
    ASSERT_TRUE(writeAnsiFileAtomic(path, text).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One byte per character: é is E9 and the euro sign is 80. The line ends stay CR LF, with
    // nothing translated on the way out.
    EXPECT_EQ(f.readAll(), QByteArray("caf\xe9 \x80\r\nline2\r\n"));
    f.close();
    EXPECT_EQ(readAnsiFile(path), text);
    // The line end that closes the text starts no further line, so two lines come back and not a
    // third, empty one.
    EXPECT_EQ(splitLines(text), QStringList({QStringLiteral("caf\u00e9 \u20ac"), QStringLiteral("line2")}));
    // A lone LF and a lone CR each end a line, just as the pair does.
    EXPECT_EQ(splitLines(QStringLiteral("a\nb\rc")), QStringList({"a", "b", "c"}));
    // Both ways through the code page, plain ASCII and the characters beyond it.
    const struct {
        QString text;
        QByteArray bytes;
    } codePage[] = {
        {QStringLiteral("Name=frmI2C\t\"x\"\x7f"), QByteArray("Name=frmI2C\t\"x\"\x7f")},
        {QStringLiteral("\u20ac\u0152\u2122"), QByteArray("\x80\x8c\x99")},
        {QStringLiteral("\u00e4 \u00ff"), QByteArray("\xe4 \xff")},
        {QString(), QByteArray()},
    };
    for (const auto &c : codePage) {
        EXPECT_EQ(toAnsi(c.text), c.bytes) << c.text.toStdString();
        EXPECT_EQ(fromAnsi(c.bytes), c.text) << c.text.toStdString();
    }
    // A save into a folder that does not exist fails and says why.
    const auto r = writeAnsiFileAtomic(tempPath("nofolder/x.txt"), text);
    // The result carries the failure: ok is false and error holds a text to show, so a caller has
    // to look at it, as no exception is expected here.
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
}

// The form is chosen for the text as a whole. "é €" style text goes out one byte per character
// without a mark, but a single Ω next to an é turns everything into UTF-8, so the é becomes C3 A9
// behind the mark.
TEST_F(ServicesTest, TextFilesAreTheCodePageWhereItFitsElseUtf8BehindTheMark) {
    // EF BB BF is U+FEFF in UTF-8. Read through the code page, the same three bytes are the
    // letters ï»¿, which is why a text that begins with those letters needs a case of its own.
    const QByteArray mark("\xEF\xBB\xBF");
    // What each text is written as, and read back from.
    const struct { const char *what; QString text; QByteArray bytes; } cases[] = {
        {"plain ASCII", "Name=frmI2C\r\n", "Name=frmI2C\r\n"},
        {"the code page's letters and signs", QStringLiteral("caf\u00e9 \u20ac \u0152 \u2122 \u00b5"),
         "caf\xe9 \x80 \x8c \x99 \xb5"},
        {"its five unassigned bytes as they read", QStringLiteral("\u0081\u008d\u008f\u0090\u009d"),
         "\x81\x8d\x8f\x90\x9d"},
        {"a Cyrillic folder", QStringLiteral("/home/u/Документы/probe1.log"),
         mark + QStringLiteral("/home/u/Документы/probe1.log").toUtf8()},
        {"one Greek letter among code-page text", QStringLiteral("\u00e9 \u03a9"), mark + "\xc3\xa9 \xce\xa9"},
        {"Japanese and a character beyond 16 bits", QStringLiteral("測定 \U0001F600"),
         mark + QStringLiteral("測定 \U0001F600").toUtf8()},
        {"code-page text that begins like the mark", QStringLiteral("\u00ef\u00bb\u00bfx"),
         mark + "\xc3\xaf\xc2\xbb\xc2\xbfx"},
        {"nothing", QString(), QByteArray()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encodeTextFile(c.text), c.bytes) << c.what;
        EXPECT_EQ(decodeTextFile(c.bytes), c.text) << c.what;
    }
    // Files written before read as they always did: without the mark every
    // byte is its code-page character.
    QByteArray everyByte;
    // Counts up from 1, so zero is left out. In this order EF is followed by F0, so the bytes
    // never look like the mark.
    for (int b = 1; b < 256; ++b)
        everyByte += char(b);
    EXPECT_EQ(decodeTextFile(everyByte), fromAnsi(everyByte));

    // The file helpers go the same way.
    const QString path = tempPath("utf8.txt");
    const QString text = QStringLiteral("\"/home/u/Документы/probe1.log\"\r\n");
    ASSERT_TRUE(writeAnsiFileAtomic(path, text).ok);
    // Looks at the raw bytes, since reading through readAnsiFile alone would not show which of the
    // two forms was written.
    EXPECT_EQ(test::fileBytes(path), mark + text.toUtf8());
    EXPECT_EQ(readAnsiFile(path), text);
}

// A file marked UTF-8 that an editor saved a code-page letter into, or marked
// twice: the marks are never text, its UTF-8 reads as UTF-8 and each byte that
// is no part of valid UTF-8 as its code-page character, so nothing is lost; a
// save of what it reads reads back the same.
TEST_F(ServicesTest, AMarkedFileReadsAsUtf8WithEachStrayByteItsCodePageCharacter) {
    const QByteArray mark("\xEF\xBB\xBF");
    // In the last row the literal is split before "b" because b is a hexadecimal digit and would
    // otherwise be taken into the \xbf escape.
    const struct {
        const char *what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a code-page letter", mark + "caf\xe9\r\n", QStringLiteral("caf\u00e9\r\n")},
        {"a lead byte before ASCII", mark + "\xe9t\xe9", QStringLiteral("\u00e9t\u00e9")},
        {"signs of 0x80-0x9F", mark + "5 \x80 \x99", QStringLiteral("5 \u20ac \u2122")},
        {"an unassigned byte", mark + "a\x81", QStringLiteral("a\u0081")},
        {"a sequence cut at the end", mark + "ok \xc3", QStringLiteral("ok \u00c3")},
        {"an overlong form", mark + "\xc0\x80", QStringLiteral("\u00c0\u20ac")},
        {"an encoded surrogate", mark + "\xed\xa0\x80", QStringLiteral("\u00ed\u00a0\u20ac")},
        {"a character beyond U+10FFFF", mark + "\xf4\x90\x80\x80", QStringLiteral("\u00f4\u0090\u20ac\u20ac")},
        {"Greek before a stray byte", mark + "\xce\xa9 \xff", QStringLiteral("\u03a9 \u00ff")},
        {"Japanese around a stray dash", mark + QStringLiteral("測定 ").toUtf8() + "\x96 \xf0\x9f\x98\x80",
         QStringLiteral("測定 \u2013 \U0001F600")},
        {"valid throughout", mark + "\xce\xa9\r\n", QStringLiteral("\u03a9\r\n")},
        {"the mark twice", mark + mark + "[kxLib Form Settings Configuration File]\r\n",
         QStringLiteral("[kxLib Form Settings Configuration File]\r\n")},
        {"the mark three times and a stray byte", mark + mark + mark + "\xe9", QStringLiteral("\u00e9")},
        {"only the mark", mark, QString()},
        {"a zero-width space inside the text", mark + "a\xef\xbb\xbf" "b", QStringLiteral("a\ufeffb")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeTextFile(c.bytes), c.text);
        // A save writes the code page where every character fits, else UTF-8
        // behind one mark, the stray bytes' characters included.
        const QByteArray ansi = toAnsi(c.text);
        // A round trip through the code page tells whether anything is lost. "café" comes back
        // unchanged, so its save drops the mark the file had; "Ω ÿ" does not, so it is expected as
        // UTF-8 behind one mark.
        const bool fits = fromAnsi(ansi) == c.text;
        EXPECT_EQ(encodeTextFile(c.text), fits ? ansi : mark + c.text.toUtf8());
        EXPECT_EQ(decodeTextFile(encodeTextFile(c.text)), c.text);

        // Through the files, as the library's callers read and write them.
        const QString path = tempPath("marked.txt"), copy = tempPath("copy.txt");
        // A failed ASSERT inside a helper only leaves the helper. The wrapper ends this test too,
        // so that the reads below do not run on a file that was never written.
        ASSERT_NO_FATAL_FAILURE(test::writeBytes(path, c.bytes));
        TextFileResult read;
        const QString text = readAnsiFile(path, &read);
        EXPECT_TRUE(read.ok);
        EXPECT_EQ(text, c.text);
        ASSERT_TRUE(writeAnsiFileAtomic(copy, text).ok);
        EXPECT_EQ(readAnsiFile(copy), text);
    }
    // A text whose code-page form would begin like the mark goes out as UTF-8
    // behind the mark, or it would read back without its first three characters.
    const QString looksMarked = QStringLiteral("\u00ef\u00bb\u00bfplain");
    EXPECT_EQ(encodeTextFile(looksMarked), mark + looksMarked.toUtf8());
    EXPECT_EQ(decodeTextFile(encodeTextFile(looksMarked)), looksMarked);
    // At the very start of a file the mark's own character is a mark: a text
    // that begins with it loses it there, and only there.
    EXPECT_EQ(decodeTextFile(encodeTextFile(QStringLiteral("\ufeff\u03a9\ufeff"))), QStringLiteral("\u03a9\ufeff"));
}

// Opening a pipe for reading can block until someone writes to it, and /dev/zero never comes to an
// end, so the kind of file has to be settled before any read.
TEST_F(ServicesTest, OnlyARegularFileIsReadAndNothingElseIsWaitedOn) {
    std::vector<test::NotAFile> refused = test::notRegularFiles(tempDir.path());
    // The null device reads as empty at once, which would pass for an empty file. Only the failed
    // result tells the two apart.
    refused.push_back({"the null device", "/dev/null"});
    refused.push_back({"the zero device", "/dev/zero"});
    // Has to be in place before the first read and live through the whole loop, so it is a named
    // object and not a temporary.
    const test::FifoUnblocker unblocker(refused);
    for (const test::NotAFile &c : refused) {
        // Filled beforehand, so that the check for emptiness proves a refused read clears the
        // caller's buffer.
        QByteArray bytes("stale");
        TextFileResult r = readFileBytes(c.path, &bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, "Not a regular file") << c.what;
        EXPECT_TRUE(bytes.isEmpty()) << c.what;
        // Set to success on purpose: a readAnsiFile that left the result untouched would then fail
        // the next checks instead of passing on the values of the call before.
        r = {true, QString()};
        EXPECT_EQ(readAnsiFile(c.path, &r), QString()) << c.what;
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, "Not a regular file") << c.what;
    }
    // Asked after the loop: the refused reads must leave the pipe in place as a pipe.
    EXPECT_EQ(test::kindAt(tempPath("pipe")), "fifo");

    // A regular file, also through a link, reads whole; a missing one says why.
    const QString file = tempPath("a.txt");
    // 200000 bytes are far more than a typical read buffer, and the different ending shows that
    // the last piece arrives as well.
    ASSERT_NO_FATAL_FAILURE(test::writeBytes(file, QByteArray(200000, 'x') + "\r\nend"));
    ASSERT_TRUE(QFile::link(file, tempPath("to-a")));
    for (const QString &path : {file, tempPath("to-a")}) {
        QByteArray bytes;
        EXPECT_TRUE(readFileBytes(path, &bytes).ok);
        EXPECT_EQ(bytes, QByteArray(200000, 'x') + "\r\nend");
    }
    QByteArray bytes;
    const TextFileResult missing = readFileBytes(tempPath("absent.txt"), &bytes);
    EXPECT_FALSE(missing.ok);
    // The system's own words, in the user's language.
    EXPECT_EQ(missing.error, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// One answer is queued for three questions. The first takes it; the others fall back to their
// default button, which is Cancel for the second because of vbDefaultButton2 and Yes for the
// third, so the queued Cancel is used only once.
TEST_F(ServicesTest, ScriptedPrompterAnswersAndRecords) {
    prompter.answerMsgBox(vbCancel);
    // The kx:: is needed: inside a test the bare name prompter means the fixture's member, not the
    // function that library code calls.
    EXPECT_EQ(kx::prompter().msgBox("Overwrite?", vbOKCancel, "WriteFile"), vbCancel);
    EXPECT_EQ(kx::prompter().msgBox("Sure?", vbOKCancel | vbDefaultButton2, "t"), vbCancel);
    EXPECT_EQ(kx::prompter().msgBox("Go?", vbYesNo, "t"), vbYes);
    ASSERT_EQ(prompter.count(sim::ScriptedPrompter::Asked::MsgBox), 3);
    EXPECT_EQ(prompter.asked()[0].title, "WriteFile");
}

// Compares processor time with elapsed time. The single-shot timer also shows that Qt events are
// handled during the wait, since nothing else here runs an event loop.
TEST_F(ServicesTest, RealClockWaitBlocksWithoutSpinning) {
    QElapsedTimer wall;
    wall.start();
    const std::clock_t cpu0 = std::clock();
    bool fired = false;
    QTimer::singleShot(100, [&] { fired = true; });
    EXPECT_TRUE(waitUntil([&] { return fired; }, 2000));
    // Ten milliseconds of slack below the timer's 100, so that rounding in the clocks does not
    // fail the test.
    EXPECT_GE(wall.elapsed(), 90);
    // The condition never comes true, so this waits out its full 200 ms and must then report
    // false.
    EXPECT_FALSE(waitUntil([] { return false; }, 200));
    const double cpuMs = double(std::clock() - cpu0) * 1000.0 / CLOCKS_PER_SEC;
    // The two waits take about 300 ms together, so up to about 150 ms of processor time pass. A
    // loop that keeps polling would use nearly all of the 300.
    EXPECT_LT(cpuMs, 0.5 * double(wall.elapsed()));
}

// No real time has to pass here: the wait moves the virtual clock on, to the next callback or to
// its own time limit.
TEST_F(ServicesTest, VirtualClockRunsScheduledCallbacksInOrder) {
    useVirtualClock();
    bool done = false;
    vclock->at(200, [&] { done = true; });
    EXPECT_TRUE(waitUntil([&] { return done; }, 60000));
    // The wait ends at the callback's time, not at its limit of 60000.
    EXPECT_DOUBLE_EQ(currentClock().nowMs(), 200.0);
    EXPECT_FALSE(waitUntil([] { return false; }, 60000));
    // With nothing scheduled, the second wait uses up its whole limit: 200 + 60000 = 60200.
    EXPECT_DOUBLE_EQ(currentClock().nowMs(), 60200.0);
}

namespace {
// A form that is also a host window. It overrides SetGeneratedValue alone, so a call to another
// HostWindow member meets the base class's own behaviour.
class Host : public QWidget, public HostWindow {
public:
    // Keeps the last value handed over, for the test to compare.
    QVariant got;
    void SetGeneratedValue(QObject *&, const QVariant &v) override { got = v; }
};
} // namespace

TEST_F(ServicesTest, HostWindowFoundOnTheControlsFormElse438) {
    Host host;
    markForm(&host, "frmHost");
    auto *box = new QLineEdit(&host);
    box->setObjectName("txtValue");
    // SetGeneratedValue takes a reference to a QObject pointer, and a QLineEdit pointer cannot
    // bind to that, so the control needs a variable of exactly this type.
    QObject *control = box;
    hostWindowOf(box).SetGeneratedValue(control, 3.5);
    EXPECT_EQ(host.got.toDouble(), 3.5);
    // Host does not override GenericMeterReadout, so the call is answered with 438, as for an
    // object without such a member.
    ASSERT_EQ(test::errorOf([&] { hostWindowOf(box).GenericMeterReadout(control); }), 438);
    QWidget plain;
    auto *other = new QLineEdit(&plain);
    // The parent of this box is a plain QWidget and no HostWindow, so the search finds no host and
    // raises an error instead of returning one.
    EXPECT_THROW(hostWindowOf(other), Error);
    EXPECT_EQ(formOf(box), &host);
}

TEST_F(ServicesTest, ControlArraysByNameAndIndex) {
    QWidget form;
    markForm(&form, "frmTest");
    // Created out of order, so that the array coming back with index 1 first shows it is sorted by
    // index and not by creation.
    for (int i : {3, 1, 2}) {
        auto *b = new QCheckBox(&form);
        b->setObjectName("chkBit");
        setCtrlIndex(b, i);
    }
    auto *single = new QLineEdit(&form);
    single->setObjectName("txtOne");
    const auto arr = ctrlArray(&form, "chkBit");
    ASSERT_EQ(arr.size(), 3);
    EXPECT_EQ(ctrlIndex(arr[0]), 1);
    EXPECT_EQ(ctrlIndex(ctrlArrayElement(&form, "chkBit", 2)), 2);
    // A control that was never given an index answers -1, which sets it apart from element 0 of an
    // array.
    EXPECT_EQ(ctrlIndex(single), -1);
    // Three check boxes and one text box; the form itself is not counted.
    EXPECT_EQ(formControls(&form).size(), 4);
    registerLibraryForm(&form);
    EXPECT_TRUE(libraryForms().contains(&form));
}

// One row of the property table: the kind name a control must report, a property name to ask for,
// and whether that kind has it.
struct PropCase {
    const char *kind;
    const char *prop;
    bool has;
};

// A control's kind comes from its class, and from whether it is a window
// at the moment it is asked: the same class answers both ways in turn.
TEST_F(ServicesTest, ControlKindFollowsTheControlNotOnlyItsClass) {
    QWidget form;
    auto *child = new QLineEdit(&form);
    QLineEdit alone;
    auto *spin = new QSpinBox(&form);
    auto *dspin = new QDoubleSpinBox(&form);
    auto *bar = new QScrollBar(&form);
    QTimer timer;
    QObject plain;

    // The text box inside the form and the one standing alone share a class and take turns, so an
    // answer remembered for the class alone would be wrong on the next row.
    const QList<std::pair<const QObject *, const char *>> table = {
        {child, "TextBox"},  {&alone, "Form"},    {child, "TextBox"},   {spin, "ScrollBar"},
        {bar, "ScrollBar"},  {dspin, "Unknown"},  {&timer, "Timer"},    {&plain, "Unknown"},
        {nullptr, "Unknown"}, {&form, "Form"},    {child, "TextBox"},   {&alone, "Form"},
    };
    for (const auto &[ctl, kind] : table)
        EXPECT_EQ(ctrlKindName(ctrlKind(ctl)), QString::fromLatin1(kind)) << kind;

    child->setParent(nullptr);
    EXPECT_EQ(ctrlKind(child), CtrlKind::Form) << "a control taken out of its window is a window";
    // Back under the form, the box is a TextBox again, and the form once more owns it and deletes
    // it.
    child->setParent(&form);
    EXPECT_EQ(ctrlKind(child), CtrlKind::TextBox);
    markForm(child, "frmInside");
    EXPECT_EQ(ctrlKind(child), CtrlKind::Form) << "a control marked as a form";
    // Marking one control as a form must not change what its siblings are.
    EXPECT_EQ(ctrlKind(spin), CtrlKind::ScrollBar);
}

// Goes from names to values to errors: which properties a kind has, what setting and reading them
// does to the Qt widget, and which error number a wrong request raises.
TEST_F(ServicesTest, PropertyAdapterMapsEachControlKind) {
    QWidget form;
    markForm(&form, "frmProps");
    form.setWindowTitle("Title");
    auto *txt = new QLineEdit(&form);
    auto *multi = new QPlainTextEdit(&form);
    auto *cmb = new QComboBox(&form);
    auto *lst = new QListWidget(&form);
    auto *chk = new QCheckBox("Check", &form);
    auto *opt = new QRadioButton("Opt", &form);
    auto *lbl = new QLabel("Label", &form);
    auto *mnu = new QAction("Menu", &form);
    mnu->setCheckable(true);

    const QList<std::pair<QObject *, PropCase>> table = {
        {txt, {"TextBox", "Text", true}},       {txt, {"TextBox", "Caption", false}},
        {multi, {"TextBox", "Text", true}},     {cmb, {"ComboBox", "ListIndex", true}},
        {lst, {"ListBox", "ItemData", true}},   {chk, {"CheckBox", "Value", true}},
        {chk, {"CheckBox", "Text", false}},     {opt, {"OptionButton", "Value", true}},
        {lbl, {"Label", "Caption", true}},      {lbl, {"Label", "Value", false}},
        {mnu, {"Menu", "Checked", true}},       {mnu, {"Menu", "Text", false}},
        {&form, {"Form", "Caption", true}},
        // Names in any case, also through letters whose case folds onto ASCII
        // (long s, Kelvin sign); near names are none.
        {chk, {"CheckBox", "vALUE", true}},     {cmb, {"ComboBox", "LISTINDEX", true}},
        {txt, {"TextBox", "Vi\u017Fible", true}}, {mnu, {"Menu", "Chec\u212Aed", true}},
        {txt, {"TextBox", "Texts", false}},     {txt, {"TextBox", "Tex", false}},
        {lbl, {"Label", "Capt1on", false}},     {lbl, {"Label", "", false}},
    };
    for (const auto &[ctl, c] : table) {
        EXPECT_EQ(ctrlKindName(ctrlKind(ctl)), c.kind) << c.prop;
        EXPECT_EQ(hasCtrlProperty(ctl, c.prop), c.has) << c.kind << " " << c.prop;
    }

    // The property speaks CR LF while the Qt widget holds a bare LF, so the line end is converted
    // in both directions.
    setCtrlProperty(multi, "Text", "a\r\nb");
    EXPECT_EQ(multi->toPlainText(), "a\nb");
    EXPECT_EQ(getCtrlProperty(multi, "Text").toString(), "a\r\nb");
    // 2 has to come back as 2 and not be flattened to a plain on or off.
    setCtrlProperty(chk, "Value", 2);
    EXPECT_EQ(getCtrlProperty(chk, "Value").toInt(), 2);
    listAddItem(lst, "one");
    listAddItem(lst, "two");
    // The last argument is the row, counted from 0, so 42 belongs to "two".
    setCtrlProperty(lst, "ItemData", 42, 1);
    EXPECT_EQ(getCtrlProperty(lst, "ItemData", 1).toInt(), 42);
    EXPECT_EQ(getCtrlProperty(lst, "List", 0).toString(), "one");
    EXPECT_EQ(getCtrlProperty(&form, "Caption").toString(), "Title");
    setCtrlProperty(mnu, "Checked", true);
    EXPECT_TRUE(mnu->isChecked());
    EXPECT_TRUE(getCtrlProperty(txt, "Visible").toBool());  // its own setting, though the form is hidden

    // Each wrong request has its own number: 438 for a property the kind lacks, 9 for row 5 in a
    // list of two, 383 for setting the read-only ListCount, and 343 for the Index of a control
    // that is in no array, where ctrlIndex would just answer -1.
    EXPECT_EQ(test::errorOf([&] { getCtrlProperty(lbl, "Value"); }), 438);
    EXPECT_EQ(test::errorOf([&] { getCtrlProperty(lst, "List", 5); }), 9);
    EXPECT_EQ(test::errorOf([&] { setCtrlProperty(lst, "ListCount", 1); }), 383);
    EXPECT_EQ(test::errorOf([&] { getCtrlProperty(txt, "Index"); }), 343);

    int clicks = 0;
    // Connected only now, after Value was set to 2 above, so the count covers just the change from
    // 2 to 0.
    ASSERT_TRUE(connectClick(chk, &form, [&] { ++clicks; }));
    setCtrlProperty(chk, "Value", 0);  // a change made by code fires Click too
    EXPECT_EQ(clicks, 1);
}
