// Library globals: look-ups on real widgets, the icon list, formatters and files.
#include "QtPrinters.h"
#include "kxFullDisk.h"
#include "kxTestFiles.h"
#include "kxTestFixture.h"

#include "clskxUtiLib.h"
#include "core/runtime/ListBoxHScroll.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "kxControls.h"
#include "kxError.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

using namespace kxGlobals;

using kx::test::errorOf;
using kx::test::fileBytes;
using kx::test::writeBytes;

namespace {

// A library window with a plain text box and a group of three text boxes.
struct CmdForm {
    // Parent of all the edits below and so their owner: the raw pointers stay valid just as long
    // as this struct does.
    QWidget form;
    QLineEdit *plain;
    // Position in this list equals the control index, so cmd[2] is the element with index 2.
    QList<QLineEdit *> cmd;
    explicit CmdForm(const QString &name) {
        kx::markForm(&form, name);
        plain = new QLineEdit(&form);
        plain->setObjectName("txtPlain");
        for (int i = 0; i < 3; ++i) {
            auto *e = new QLineEdit(&form);
            e->setObjectName("txtCmd");
            // The three edits share one object name and differ only in this index, which makes
            // them a group. txtPlain gets no index and so counts as a single control.
            kx::setCtrlIndex(e, i);
            cmd << e;
        }
        kx::registerLibraryForm(&form);
    }
};
} // namespace

class Globals : public kx::test::KxTest {
protected:
    // A host window callback set by a test refers to that test's local window. Clearing it here,
    // which also happens after a failed ASSERT, keeps a later look-up from calling it once the
    // window is gone.
    void TearDown() override { kx::setHostForms(nullptr); }
};

TEST_F(Globals, FormsAndControlsByName) {
    CmdForm f("frmLookup");
    EXPECT_EQ(GetFormByName("frmLookup"), &f.form);
    EXPECT_EQ(GetFormByName("frmlookup"), nullptr);             // the module compares exactly
    EXPECT_EQ(GetFormByName("frmlookup", true), &f.form);
    EXPECT_EQ(GetFormByName("frmNoSuch"), nullptr);

    EXPECT_EQ(GetCtrlByName(&f.form, "txtCmd"), f.cmd[0]);     // first element of the group
    EXPECT_EQ(GetCtrlByName(&f.form, "txtCmd", 2), f.cmd[2]);
    EXPECT_EQ(GetCtrlByName(&f.form, "txtCmd", 7), nullptr);
    EXPECT_EQ(GetCtrlByName(&f.form, "TXTCMD", 1), nullptr);
    EXPECT_EQ(GetCtrlByName(&f.form, "TXTCMD", 1, true), f.cmd[1]);
    EXPECT_EQ(GetCtrlByName(&f.form, "txtPlain"), f.plain);
    // An index given for a control outside any group raises 343, even index 0, while an index that
    // a real group lacks, such as 7 above, just gives null.
    EXPECT_EQ(errorOf([&] { GetCtrlByName(&f.form, "txtPlain", 0); }), 343);
    EXPECT_EQ(GetCtrlByName(nullptr, "txtPlain"), nullptr);

    EXPECT_EQ(DescribeCtrl(f.cmd[2]), "txtCmd(2)");
    EXPECT_EQ(DescribeCtrl(f.plain), "txtPlain");
    // Null is described in words instead of raising an error, so callers can build a message
    // without checking first.
    EXPECT_EQ(DescribeCtrl(nullptr), "Nothing");
    EXPECT_EQ(DescribeCtrlParent(f.cmd[1]), "frmLookup");
    EXPECT_EQ(DescribeCtrlParent(nullptr), "Nothing");
}

TEST_F(Globals, HostWindowsAreSearchedFirst) {
    CmdForm lib("frmShared");
    // Same name as the library window above, but never registered: it can be found through the
    // callback alone, so getting it back proves the search order.
    QWidget host;
    kx::markForm(&host, "frmShared");
    clskxUtiLib util;
    // Set through one utility object, the callback also serves the free GetFormByName below. It
    // captures host by reference and must not be called after this test.
    util.SetAppForms([&] { return QList<QWidget *>{&host}; });
    EXPECT_EQ(GetFormByName("frmShared"), &host);
    EXPECT_EQ(util.GetFormByName("FRMSHARED"), &host);  // the class compares case-insensitively
    EXPECT_EQ(util.GetCtrlByName(&lib.form, "TxtCmd", 1), lib.cmd[1]);
}

TEST_F(Globals, IconListHasItsKeysInOrder) {
    const kx::ImageList &iml = GetIconImageList();
    ASSERT_EQ(iml.count(), 28);
    EXPECT_EQ(iml.key(1), "wrench");
    EXPECT_EQ(iml.key(12), "kxLib");
    EXPECT_EQ(iml.key(28), "NORBECK");
    EXPECT_EQ(iml.indexOf("Stop"), 15);
    EXPECT_EQ(iml.indexOf("stop"), 18);  // two keys of their own
    // Keys are compared exactly, and since positions start at 1, a result of 0 means that the key
    // is not there.
    EXPECT_EQ(iml.indexOf("STOP"), 0);
    EXPECT_FALSE(iml.picture("drag").isNull());
    // An unknown key gives a null pixmap, not an error, so a caller has to check isNull.
    EXPECT_TRUE(iml.picture("nosuch").isNull());
    for (const QPixmap &pm : GetIconImages())
        EXPECT_EQ(pm.size(), QSize(16, 16));
    QWidget *icons = GetFormByName("frmIcons");
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->windowTitle(), "Icons storage");
    EXPECT_FALSE(icons->isVisible());
    // Comparing addresses shows that the class hands out the one shared list and not a copy; the
    // reference outlives the temporary object it came from.
    EXPECT_EQ(&clskxUtiLib().ImageList(), &iml);
}

TEST_F(Globals, PortAddressesAndFormatters) {
    EXPECT_EQ(GetLPTAdr(1), 888);
    EXPECT_EQ(GetLPTAdr(2), 632);
    // Port 3 is within the accepted range and gives 0 without an error; 0, 4 and -1 lie outside it
    // and raise 1001.
    EXPECT_EQ(GetLPTAdr(3), 0);
    for (int bad : {0, 4, -1}) {
        QString description, source;
        // ASSERT, because the two texts are filled in only when an error was raised.
        ASSERT_EQ(errorOf([&] { GetLPTAdr(bad); }, &description, &source), 1001) << bad;
        EXPECT_EQ(source, "kxGlobals/GetLPTAdr");
        EXPECT_EQ(description, "Unknown port adress requested");
    }

    struct Elapsed { qint32 ms; const char *text; };
    // The day part appears from 86400000 ms on: 90061001 is one day plus 3661001 ms, which is 1 h,
    // 1 min, 1 s and 1 ms. A negative time is formatted by its magnitude with the sign in front,
    // and the last row is the largest qint32.
    const Elapsed elapsed[] = {
        {0, "00:00:00.000"},         {3723004, "01:02:03.004"},  {90061001, "1d 01:01:01.001"},
        {86400000, "1d 00:00:00.000"}, {999, "00:00:00.999"},    {59999, "00:00:59.999"},
        {-1500, "-00:00:01.500"},    {2147483647, "24d 20:31:23.647"},
    };
    for (const Elapsed &e : elapsed)
        EXPECT_EQ(FormatElapsedMs(e.ms), QString(e.text)) << e.ms;

    struct ErrLine { qint32 n; const char *msg, *text; };
    // Negative numbers are read as unsigned, lessened by 0x80040200 and marked with "!":
    // 0x80040264 leaves 0x64, which is 100, and -1 is 0xFFFFFFFF and leaves 2147220991. Positive
    // numbers are shown as they are, and 0 is left out altogether.
    const ErrLine lines[] = {
        {qint32(0x80040264), "bus time-out", "ERROR !100: bus time-out"},
        {5, "x", "ERROR 5: x"},
        {0, "x", "ERROR: x"},
        {-1, "x", "ERROR !2147220991: x"},  // all bits set: read as an object error
        {1001, "", "ERROR 1001: "},
    };
    for (const ErrLine &l : lines)
        EXPECT_EQ(FormatErrorLine(l.n, l.msg), QString(l.text)) << l.n;
}

TEST_F(Globals, AppPathIsSharedByAllUtilityObjects) {
    clskxUtiLib a, b;
    a.SetAppPath("/tmp/kit");
    EXPECT_EQ(b.GetAppPath(), "/tmp/kit");
    EXPECT_EQ(GetAppPath(), "/tmp/kit");
    // The path outlives both objects, so it is cleared for the tests that run afterwards.
    a.SetAppPath(QString());
}

TEST_F(Globals, ReadFileOfMissingFileRaises52AndCreatesNothing) {
    const QString path = tempPath("missing.txt");
    EXPECT_EQ(errorOf([&] { UtiLib::ReadFile(path); }), 52);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(errorOf([&] { UtiLib::ReadFile(tempDir.path()); }), 52);  // a folder
    EXPECT_FALSE(FileExists(""));
    // A folder does exist on the disk, yet the answer is false: only files count.
    EXPECT_FALSE(FileExists(tempDir.path()));
}

TEST_F(Globals, WriteFileAsksBeforeOverwriting) {
    const QString path = tempPath("data.txt");
    struct Case { const char *answerOrSuppress; QByteArray left; };
    // Pre-existing long content, then a short write under each answer.
    const Case cases[] = {
        {"ok", "short"},
        {"cancel", "a much longer earlier content"},
        {"suppress", "short"},
    };
    for (const Case &c : cases) {
        // Written anew for each row, since the row before may have replaced it. Its 29 characters
        // against the 5 of "short" would show an old tail if the file were not cut to the new
        // length.
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, "a much longer earlier content"));
        // Drops the questions recorded in the row before, so that the size checked below counts
        // this row's alone.
        prompter.clear();
        const QString mode = c.answerOrSuppress;
        if (mode == "ok")
            prompter.answerMsgBox(kx::vbOK);
        if (mode == "cancel")
            prompter.answerMsgBox(kx::vbCancel);
        // The result is the same empty text in all three rows, also after Cancel, so a caller
        // cannot tell from it whether the file was written.
        EXPECT_EQ(UtiLib::WriteFile("short", nullptr, path, mode == "suppress"), "");
        EXPECT_EQ(fileBytes(path), c.left) << c.answerOrSuppress;
        if (mode == "suppress") {
            EXPECT_TRUE(prompter.asked().isEmpty());
        } else {
            // ASSERT, because last() is dereferenced in the lines below.
            ASSERT_EQ(prompter.asked().size(), 1);
            EXPECT_EQ(prompter.last()->title, "WriteFile");
            EXPECT_EQ(prompter.last()->prompt, "File exists. Overwrite?\r\n" + path);
            // The low three bits of a message box style hold its set of buttons; the mask leaves
            // icon and default button flags out of the comparison.
            EXPECT_EQ(prompter.last()->style & 7, kx::vbOKCancel);
        }
    }
}

TEST_F(Globals, WriteAndReadKeepAnsiBytes) {
    const QString path = tempPath("ansi.txt");
    const QString text = QString::fromUtf8("caf\u00e9 \u20ac\r\nline2");
    UtiLib::WriteFile(text, nullptr, path);
    EXPECT_TRUE(prompter.asked().isEmpty());  // a new file needs no question
    // One byte for each character, as in Windows-1252: the euro sign becomes 0x80, which Latin-1
    // could not give, as it has no euro sign.
    EXPECT_EQ(fileBytes(path), QByteArray("caf\xe9 \x80\r\nline2"));
    EXPECT_EQ(UtiLib::ReadFile(path), text);
    EXPECT_EQ(clskxUtiLib().ReadFile(path), text);

    ASSERT_NO_FATAL_FAILURE(writeBytes(tempPath("empty.txt"), {}));
    EXPECT_EQ(UtiLib::ReadFile(tempPath("empty.txt")), "");

    // At the current position of the caller's open file.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    buf.write("ab");
    UtiLib::WriteFile("cd", &buf);
    EXPECT_EQ(buf.data(), QByteArray("abcd"));
    QBuffer closed;
    // Error 52 stands for a device or file number that is not open, and number 3 raises it even
    // with a usable path beside it. A path whose folder does not exist raises 75 instead.
    EXPECT_EQ(errorOf([&] { UtiLib::WriteFile("x", &closed); }), 52);
    EXPECT_EQ(errorOf([&] { clskxUtiLib().WriteFile("x", 3, path); }), 52);
    EXPECT_EQ(errorOf([&] { UtiLib::WriteFile("x", nullptr, tempPath("no/such/folder.txt")); }), 75);
}

TEST_F(Globals, WriteFileOnAFullDiskRaisesAndKeepsTheOldFile) {
    kx::test::FullDisk disk(tempPath("disk"));
    const QString path = disk.path("data.txt");
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, "earlier content"));
    long number = 0;
    QString description;
    // The inner lambda catches the error while the disk is full, and the checks run once there is
    // room again. The last argument suppresses the overwrite question, which the existing file
    // would otherwise bring up.
    disk.whileFull([&] { number = errorOf([&] { UtiLib::WriteFile("new", nullptr, path, true); }, &description); });
    EXPECT_EQ(number, 75);
    // The system's reason follows the fixed text; it is taken from the disk object because it
    // depends on how the disk was made full.
    EXPECT_EQ(description, "Path/File access error: " + disk.reason());
    EXPECT_EQ(fileBytes(path), QByteArray("earlier content"));
}

TEST_F(Globals, VersionAndPlatform) {
    clskxUtiLib util;
    EXPECT_EQ(UtiLib::GetLibVersionText(), "kxLib 4.0.0");
    EXPECT_EQ(util.GetkxLibVersion(), "kxLib 4.0.0_RJN");
    EXPECT_EQ(util.GetkxLibVersion(true), util.GetkxLibVersion());
    EXPECT_TRUE(util.IsRuntime());
    EXPECT_EQ(util.IsOsVersionNT(), UtiLib::GetOSVersion() == OS_NT);
    EXPECT_EQ(util.EnumWindowProc(0, 0), -1);
    EXPECT_EQ(util.GetWindowCaption(0), "");
    QWidget w;
    w.setWindowTitle("Bench");
    // winId gives even this widget, which is never shown, a native window; the id is narrowed to
    // the 32 bits that the call takes.
    EXPECT_EQ(util.GetWindowCaption(qint32(w.winId())), "Bench");
}

TEST_F(Globals, CheckBoxGroupsByTagAndCaption) {
    QWidget form;
    kx::markForm(&form, "frmChk");
    QList<QObject *> group;
    for (int i = 0; i < 3; ++i) {
        auto *c = new QCheckBox(QString("Bit %1").arg(i), &form);
        c->setObjectName("chkBit");
        kx::setCtrlIndex(c, i);
        c->setProperty("Tag", QString("t%1").arg(i));
        group << c;
    }
    clskxUtiLib util;
    // Tags are compared without regard to letter case, so "T1" finds "t1"; a tag that no box
    // carries gives null.
    EXPECT_EQ(util.GetChkBoxByTag(group, "T1"), group[1]);
    EXPECT_EQ(util.GetChkBoxByTag(group, "none"), nullptr);
    EXPECT_EQ(UtiLib::FindItemByCaption(group, "bit 2"), 2);
    // A miss gives -1, as 0 is the valid position of the first box.
    EXPECT_EQ(UtiLib::FindItemByCaption(group, "Bit 9"), -1);
}

TEST_F(Globals, ListBoxFollowsItsWidestLine) {
    QListWidget list;
    // Small enough that both the 80 wide letters and the 52 lines added below overflow it.
    list.resize(120, 80);
    list.addItem("old");
    ListBoxHScroll h;
    h.Init(&list);
    // Init empties the list it takes over, so the entry added before is gone.
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(h.horizontalExtent(), -1);  // untouched until a line arrives

    h.AddItem("");
    EXPECT_EQ(h.horizontalExtent(), -1);  // an empty line measures 0
    const QString wide(80, 'W');
    h.AddItem(wide);
    const int extent = h.horizontalExtent();
    // The extent is more than the bare text width, so the end of the line does not touch the edge.
    EXPECT_GT(extent, QFontMetrics(list.font()).horizontalAdvance(wide));
    EXPECT_NE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < 50; ++i)
        h.AddItem("n");
    EXPECT_EQ(h.horizontalExtent(), extent);  // narrower lines leave it
    EXPECT_EQ(list.count(), 52);
    // The view follows the newest line: after each batch of additions it should stand at the
    // bottom.
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());

    // Hides the bar but keeps the widest width measured so far. The same 80 letters therefore do
    // not bring it back, while one more "W" does.
    h.DeleteScrollBar();
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    h.AddItem(wide);  // no wider than the widest so far
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    h.AddItem(wide + "W");
    EXPECT_NE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(Globals, ClassTwinsDifferOnlyWhereTheyShould) {
    clskxUtiLib util;
    EXPECT_EQ(errorOf([&] { util.XRound(QString("abc"), 2); }), 13);  // the class raises
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_DOUBLE_EQ(util.XRound(1234.5, 3).toDouble(), 1234);
    // Bits 0, 2 and 7 give 1 + 4 + 128 = 133, which is 0x85.
    EXPECT_EQ(util.GetBitsMask(0, 2, 7), enumBitMask(0x85));
    // 10 is the hex digit A, filled up with zeros to the 4 places asked for.
    EXPECT_EQ(util.HexX(10, 4, true).toString(), "000A");
    EXPECT_FLOAT_EQ(util.XVal("10m"), 10.0f);  // no suffixes in XVal
    EXPECT_EQ(util.XToC(1e20), "1E+20");
}
