/*
 * Checks the Intel HEX reader and writer clsIntelHex against exact file bytes, error numbers and
 * an outside tool. One object serves both directions: CreateFile, address and data calls, then
 * CloseFile, which adds the end record; or OpenFile, then ReadData until it returns 0, with the
 * address and the bytes asked of the object after each read. The tests work on files in the
 * fixture's temporary folder and get failures as numbers from errorOf. The last two tests exchange
 * random images with srec_cat and fail where it is not installed.
 */
#include "QtPrinters.h"
#include "kxFullDisk.h"
#include "kxTestFiles.h"
#include "kxTestFixture.h"

#include "clsIntelHex.h"
#include "kxError.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

using namespace kx;
using kx::test::errorOf;
using kx::test::fileBytes;
using kx::test::writeBytes;

namespace {

// Base of the errors particular to HEX files; the tests add 1 to 6 to it. Errors expected as small
// plain numbers, such as 6, 9, 13 and 62, are compared without this base.
constexpr long kHexError = 0x80040200L;

// The whole image of a file as absolute address -> byte.
QMap<qint64, quint8> readImage(const QString &path) {
    clsIntelHex h;
    h.OpenFile(path);
    QMap<qint64, quint8> image;
    // ReadData returns the number of bytes in the next data record and 0 at the end record. The
    // address and Data belong to the record just read, so they are fetched before the next call.
    while (int n = h.ReadData()) {
        qint64 base = 0;
        // The upper half is widened to 64 bits before it is multiplied, since 0xFFFF * 65536 does
        // not fit a signed 32-bit integer. Upper 1 and lower 0x100 give 0x10100.
        if (h.AddressSpace() == addr32bit)
            base = qint64(h.LinAddrHi()) * 65536 + h.LinAddrLo();
        else
            base = h.SegAddrAbs();
        const QByteArray d = h.Data();
        for (int i = 0; i < n; ++i)
            image[base + i] = quint8(d[i]);
    }
    EXPECT_TRUE(h.EOFreached());
    h.CloseFile();
    return image;
}


// Empty when the program is not on the search path; the peer fixture's SetUp tests for that.
QString srecCat() { return QStandardPaths::findExecutable("srec_cat"); }

// Returns the program's exit code, or -1 when it does not start, crashes or runs longer than 60
// seconds. Standard error is merged into the output, so a failed assertion can print the program's
// own message; out stays untouched if the wait fails.
int run(const QString &program, const QStringList &args, QByteArray *out = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class IntelHexTest : public test::KxTest {};

TEST_F(IntelHexTest, WritesTheExactRecordsOfALinearFile) {
    const QString path = tempPath("lin.hex");
    {
        clsIntelHex h;
        h.CreateFile(path);
        h.setLinAddrHi(0);
        h.LinWriteData(0x100, QByteArray("\x01\x02\x03", 3));
        h.CloseFile();
    }
    // An upper address of 0 puts no address record into the file. The last byte brings the
    // record's sum to 0 modulo 256: 03+01+01+02+03 is 0A, so the checksum is F6.
    EXPECT_EQ(fileBytes(path), QByteArray(":03010000010203F6\r\n:00000001FF\r\n"));
    {
        clsIntelHex h;
        h.CreateFile(path);
        h.setLinAddrHi(1);
        h.LinWriteData(0x100, QByteArray("\x01\x02\x03", 3));
        h.LinWriteStartAddress(0x1234, 0x5678);
        // The format takes one start address per file, and a linear file takes no segmented data.
        // Both calls are refused, and the bytes compared below show that neither left anything in
        // the file.
        EXPECT_EQ(errorOf([&] { h.LinWriteStartAddress(0, 0); }), kHexError + 6);
        EXPECT_EQ(errorOf([&] { h.SegWriteData(0, 0, QByteArray("\x01", 1)); }), kHexError + 5);
        h.CloseFile();
    }
    EXPECT_EQ(fileBytes(path),
              QByteArray(":020000040001F9\r\n:03010000010203F6\r\n:0400000512345678E3\r\n:00000001FF\r\n"));
}

TEST_F(IntelHexTest, ReadsBackWithCrLfOrBareLf) {
    // A bare CR ends a line too, besides the two endings in the test's name.
    for (const char *eol : {"\r\n", "\n", "\r"}) {
        const QString path = tempPath("read.hex");
        writeBytes(path, QByteArray(":03010000010203F6") + eol + ":00000001FF" + eol);
        clsIntelHex h;
        h.OpenFile(path);
        EXPECT_EQ(h.ReadData(), 3) << eol;
        EXPECT_EQ(h.Data(), QByteArray("\x01\x02\x03", 3));
        EXPECT_EQ(h.LinAddrLo(), 0x100);
        EXPECT_EQ(h.ReadData(), 0);
        EXPECT_TRUE(h.EOFreached());
        // The end record is counted as well as the data record.
        EXPECT_EQ(h.RecordsProcessed(), 2);
        h.CloseFile();
        EXPECT_EQ(fileBytes(path), QByteArray(":03010000010203F6") + eol + ":00000001FF" + eol);
    }
}

TEST_F(IntelHexTest, SegmentedAddressesAndLowerCase) {
    const QString path = tempPath("seg.hex");
    writeBytes(path, ":020000021000ec\r\n:01001000aa45\r\n:0400000300120034b3\r\n:00000001ff\r\n");
    clsIntelHex h;
    h.OpenFile(path);
    // One call passes over the segment record and stops at the data record behind it.
    EXPECT_EQ(h.ReadData(), 1);
    EXPECT_EQ(h.AddressSpace(), addrSegmented);
    // The segment counts in units of 16 bytes: 0x1000 * 16 + 0x0010 = 0x10010.
    EXPECT_EQ(h.SegAddrAbs(), 0x10010);
    EXPECT_EQ(errorOf([&] { h.LinAddrHi(); }), kHexError + 5);
    // This call takes in the start record on its way to the end record, so CS and IP are known
    // only after it.
    EXPECT_EQ(h.ReadData(), 0);
    EXPECT_TRUE(h.StartAddrProcessed());
    EXPECT_EQ(h.SegCS(), 0x12);
    EXPECT_EQ(h.SegIP(), 0x34);
}

TEST_F(IntelHexTest, MalformedFilesEndInTheirErrorWithPlace) {
    struct Case {
        const char *name;
        QByteArray text;
        long number;
        // Looked for as a part of the message; rows that give only a line leave the position
        // unchecked.
        const char *place;
    };
    const Case cases[] = {
        {"no start mark", "03010000010203F6\r\n", kHexError + 1, "Line: 1, Position: 1"},
        {"blank line", ":0100000001FE\r\n\r\n:00000001FF\r\n", kHexError + 1, "Line: 2, Position: 1"},
        {"trailing blank", ":0100000001FE \r\n:00000001FF\r\n", kHexError + 1, "Line: 2, Position: 1"},
        {"bad checksum", ":03010000010203F7\r\n", kHexError + 2, "Line: 1, Position: 9"},
        {"type 06", ":00000006FA\r\n", kHexError + 3, "Line: 1, Position: 6"},
        {"mixed families", ":020000021000EC\r\n:020000040001F9\r\n", kHexError + 4, "Line: 2"},
        {"two start records", ":0400000500000000F7\r\n:0400000500000000F7\r\n", kHexError + 6, "Line: 2"},
        {"start of each family", ":0400000300000000F9\r\n:0400000500000000F7\r\n", kHexError + 4, "Line: 2"},
        {"bad hex digit", ":0G010000010203F6\r\n", 13, "Line: 1, Position: 2"},
        {"truncated", ":0301000001\r\n", 13, "Line: 1, Position: 7"},
        {"no end record", ":0100000001FE\r\n", 62, "Line: 1"},
        {"zero-length data", ":0000000000\r\n", 9, "Line: 1"},
        {"binary", QByteArray("\x00\xff\x3a\x01", 4), kHexError + 1, "Line: 1"},
    };
    for (const Case &c : cases) {
        const QString path = tempPath("bad.hex");
        writeBytes(path, c.text);
        clsIntelHex h;
        h.OpenFile(path);
        QString text;
        long n = 0;
        // Some rows have a good record before the bad one, so reading goes on until the first
        // error. The limit of five ends the loop with n still 0 if a file is wrongly accepted.
        for (int i = 0; i < 5 && !n; ++i)
            n = errorOf([&] { h.ReadData(); }, &text);
        EXPECT_EQ(n, c.number) << c.name;
        EXPECT_TRUE(text.contains(QStringLiteral("File: ") + path)) << c.name << " " << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.place))) << c.name << " " << text.toStdString();
    }
}

TEST_F(IntelHexTest, WriteRangesAreRefused) {
    clsIntelHex h;
    h.CreateFile(tempPath("w.hex"));
    EXPECT_EQ(errorOf([&] { h.LinWriteData(0, QByteArray()); }), 6);
    // The record's length field is one byte, so 255 bytes is the most it can hold.
    EXPECT_EQ(errorOf([&] { h.LinWriteData(0, QByteArray(256, 'x')); }), 6);
    EXPECT_EQ(errorOf([&] { h.LinWriteData(0, QByteArray(2, 'x'), 3); }), 9);
    // The offset field has 16 bits; higher addresses need setLinAddrHi.
    EXPECT_EQ(errorOf([&] { h.LinWriteData(0x10000, QByteArray(2, 'x')); }), 6);
    h.CloseFile();
    // None of the refused writes reached the file, which holds just the end record.
    EXPECT_EQ(fileBytes(tempPath("w.hex")), QByteArray(":00000001FF\r\n"));
}

TEST_F(IntelHexTest, AFullDiskKeepsTheOldFileAndSaysWhy) {
    const QByteArray old = ":03010000010203F6\r\n:00000001FF\r\n";
    // Records beyond the writer's 1 MiB chunk reach the disk before CloseFile.
    const auto writeRecords = [](clsIntelHex &h, int count) {
        // Each 64 KiB page gets 256 records of 255 bytes. The last starts at 255 * 255 = 65025 and
        // ends before 65536, so no record crosses a page.
        for (int i = 0; i < count; ++i) {
            h.setLinAddrHi(i / 256);
            h.LinWriteData((i % 256) * 255, QByteArray(255, char(i)));
        }
    };
    // A full record takes 523 characters with its line end, so 2100 of them make about 1.05 MiB
    // and pass the 1 MiB chunk; 2000 would not. A single record stays in memory until the file is
    // closed or released.
    const struct {
        const char *what;
        int records;
        bool close;
        long writeError;  // of the records' writes
    } cases[] = {
        {"one record, closed", 1, true, 0},
        {"beyond a chunk, closed", 2100, true, errPathFileAccess},
        {"one record, released", 1, false, 0},
        {"beyond a chunk, released", 2100, false, errPathFileAccess},
    };
    int n = 0;
    for (const auto &c : cases) {
        test::FullDisk disk(tempPath(QStringLiteral("disk%1").arg(++n)));
        const QString path = disk.path("out.hex");
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, old));
        long written = 0, closed = 0;
        QString description;
        disk.whileFull([&] {
            // The object lives inside the callback, so that without CloseFile its destructor also
            // runs while the disk is full.
            clsIntelHex h;
            h.CreateFile(path);
            written = errorOf([&] { writeRecords(h, c.records); });
            if (c.close)
                closed = errorOf([&] { h.CloseFile(); }, &description);
        });
        EXPECT_EQ(written, c.writeError) << c.what;
        if (c.close) {
            // CloseFile reports the failure even when an earlier write has already reported it.
            EXPECT_EQ(closed, errPathFileAccess) << c.what;
            EXPECT_EQ(description, "Path/File access error: " + disk.reason()) << c.what;
        }
        EXPECT_EQ(fileBytes(path), old) << c.what;
        // No partly written file may stay behind beside the old one.
        EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), QStringList{"out.hex"}) << c.what;
    }
    // With room, a released writer keeps what it wrote, without the end record.
    {
        clsIntelHex h;
        h.CreateFile(tempPath("released.hex"));
        h.LinWriteData(0x100, QByteArray("\x01\x02\x03", 3));
    }
    EXPECT_EQ(fileBytes(tempPath("released.hex")), QByteArray(":03010000010203F6\r\n"));
}

TEST_F(IntelHexTest, AnotherFileFinishesTheOneBeingWritten) {
    const QByteArray written = ":03010000010203F6\r\n:00000001FF\r\n";
    const QString readable = tempPath("readable.hex");
    ASSERT_NO_FATAL_FAILURE(writeBytes(readable, written));
    const struct {
        const char *name;
        // Both calls have the same signature, so one body tests them through a member pointer.
        void (clsIntelHex::*start)(const QString &);
    } calls[] = {{"OpenFile", &clsIntelHex::OpenFile}, {"CreateFile", &clsIntelHex::CreateFile}};
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        const bool opens = c.start == &clsIntelHex::OpenFile;
        const QString next = opens ? readable : tempPath("next.hex");
        // The records reach their file ended as CloseFile ends it.
        const QString first = tempPath("first.hex");
        {
            clsIntelHex h;
            h.CreateFile(first);
            h.LinWriteData(0x100, QByteArray("\x01\x02\x03", 3));
            (h.*c.start)(next);
            // Compared before CloseFile: starting the next file must itself have written the end
            // record of the first.
            EXPECT_EQ(fileBytes(first), written);
            if (opens) {
                EXPECT_EQ(h.ReadData(), 3);
            }
            h.CloseFile();
        }
        EXPECT_EQ(fileBytes(first), written);
        // Each part has to start without these files; a next.hex left here would spoil the check
        // below that the failed call creates none.
        QFile::remove(first);
        if (!opens)
            QFile::remove(next);

        // A folder gone meanwhile (a file in its place): the call fails with the
        // reason and starts nothing; the object is free for the next call.
        const QString folder = tempPath("gone");
        ASSERT_TRUE(QDir().mkpath(folder));
        clsIntelHex h;
        h.CreateFile(folder + "/first.hex");
        h.LinWriteData(0x100, QByteArray("\x01\x02\x03", 3));
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_NO_FATAL_FAILURE(writeBytes(folder, "a file"));
        QString description;
        EXPECT_EQ(errorOf([&] { (h.*c.start)(next); }, &description), errPathFileAccess);
        EXPECT_TRUE(description.startsWith("Path/File access error: ")) << description.toStdString();
        EXPECT_EQ(fileBytes(folder), QByteArray("a file"));
        if (!opens) {
            EXPECT_FALSE(QFile::exists(next));
        }
        (h.*c.start)(next);
        h.CloseFile();
        QFile::remove(folder);
    }
    // Left by the CreateFile pass, which runs last: its retry wrote no data, so there is just the
    // end record.
    EXPECT_EQ(fileBytes(tempPath("next.hex")), QByteArray(":00000001FF\r\n"));
}

TEST_F(IntelHexTest, OpenFileRefusesWhatIsNoFileAtOnce) {
    std::vector<test::NotAFile> refused = test::notRegularFiles(tempDir.path());
    const test::FifoUnblocker unblocker(refused);
    // Without the refusal, the null device would read as an empty file and the zero device would
    // never end.
    refused.push_back({"the null device", "/dev/null"});
    refused.push_back({"the zero device", "/dev/zero"});
    const QString readable = tempPath("readable.hex");
    // Two data records, of which one is read below. The other is still waiting when the refused
    // call comes, so a reader that kept the old file open would be noticed.
    ASSERT_NO_FATAL_FAILURE(writeBytes(readable, ":03010000010203F6\r\n:020000000405F5\r\n:00000001FF\r\n"));
    for (const test::NotAFile &c : refused) {
        SCOPED_TRACE(c.what);
        clsIntelHex h;
        h.OpenFile(readable);
        EXPECT_EQ(h.ReadData(), 3);
        QString description;
        EXPECT_EQ(errorOf([&] { h.OpenFile(c.path); }, &description), errPathFileAccess);
        EXPECT_EQ(description, "Path/File access error: Not a regular file");
        // Nothing is read, of that path or the rest of the file before.
        EXPECT_EQ(errorOf([&] { h.ReadData(); }), errInputPastEnd);
        // The refused call also clears the count, which stood at 1 after the read above.
        EXPECT_EQ(h.RecordsProcessed(), 0);
        h.CloseFile();
    }
    // The refusal must leave the pipe itself in place.
    EXPECT_EQ(test::kindAt(tempPath("pipe")), "fifo");
    EXPECT_EQ(fileBytes(readable), ":03010000010203F6\r\n:020000000405F5\r\n:00000001FF\r\n");
}

// Only a file that is not there is not found (53); one that cannot be reached
// says why.
TEST_F(IntelHexTest, OpenFileTellsAMissingFileFromOneThatCannotBeReached) {
    // One object goes through all these failures, so each failed call must leave it fit for the
    // next.
    clsIntelHex h;
    EXPECT_EQ(errorOf([&] { h.OpenFile(tempPath("none.hex")); }), errFileNotFound);
    for (const test::UnreachableFile &c : test::unreachableFiles(tempDir.path(), "data.hex")) {
        SCOPED_TRACE(c.what);
        QString description;
        EXPECT_EQ(errorOf([&] { h.OpenFile(c.path); }, &description), errPathFileAccess);
        EXPECT_EQ(description, "Path/File access error: " + c.reason);
    }
}

// srec_cat is the reference peer: it writes what we must read, and checks what we write.
class IntelHexPeerTest : public IntelHexTest {
protected:
    void SetUp() override {
        // A missing tool is a failure rather than a skip, and the test body does not run after it.
        if (srecCat().isEmpty())
            FAIL() << "srec_cat is missing (Debian package srecord, installed by scripts/setup)";
    }
};

TEST_F(IntelHexPeerTest, ReadsWhatSrecCatWritesByteForByte) {
    QByteArray bin(3000, '\0');
    // A fixed seed gives the same image on every run, so a failure can be repeated.
    QRandomGenerator rng(42);
    for (auto &b : bin)
        b = char(rng.bounded(256));
    const QString binPath = tempPath("img.bin");
    writeBytes(binPath, bin);
    struct Space {
        const char *lengthArg;
        qint64 offset;
    };
    // The 3000 bytes lie within the first 64 KiB, then above it at 0x2F000, then across a page
    // boundary: from 0x1FFF800 the first 2048 bytes reach up to 0x2000000.
    for (const Space &s : {Space{"--address-length=2", 0x1000}, Space{"--address-length=3", 0x2F000},
                           Space{"--address-length=4", 0x1FFF800}}) {
        const QString hexPath = tempPath("peer.hex");
        QByteArray out;
        ASSERT_EQ(run(srecCat(), {binPath, "-binary", "-offset", QString::number(s.offset), "-o", hexPath,
                                  "-intel", s.lengthArg},
                      &out),
                  0)
            << out.toStdString();
        const auto image = readImage(hexPath);
        // value() gives 0 for an absent address, so a missing byte could pass for a zero;
        // comparing the sizes first catches it.
        ASSERT_EQ(image.size(), bin.size()) << s.lengthArg;
        for (int i = 0; i < bin.size(); ++i)
            ASSERT_EQ(image.value(s.offset + i), quint8(bin[i])) << s.lengthArg << " at " << i;
    }
}

TEST_F(IntelHexPeerTest, SrecCatAcceptsWhatWeWrite) {
    QByteArray bin(1000, '\0');
    QRandomGenerator rng(7);
    for (auto &b : bin)
        b = char(rng.bounded(256));
    const QString linPath = tempPath("ours_lin.hex"), segPath = tempPath("ours_seg.hex");
    {
        clsIntelHex h;
        h.CreateFile(linPath);
        // 1000 is not a multiple of 16: mid() cuts the last piece, from 992, to 8 bytes.
        for (int i = 0; i < bin.size(); i += 16) {
            const qint64 addr = 0x3FFF0 + i;  // crosses a 64 KiB page after the first record
            // The address is split into upper and lower 16 bits: 0x3FFF0 gives 3 and 0xFFF0, whose
            // 16 bytes end exactly at the page end, and the next record gives 4 and 0.
            h.setLinAddrHi(qint32(addr >> 16));
            h.LinWriteData(qint32(addr & 0xFFFF), bin.mid(i, 16));
        }
        h.LinWriteStartAddress(0, 0x100);
        h.CloseFile();
    }
    {
        clsIntelHex h;
        h.CreateFile(segPath);
        for (int i = 0; i < bin.size(); i += 16)
            h.SegWriteData(0x2000, i, bin.mid(i, 16));
        h.SegWriteStartAddress(0x2000, 0);
        h.CloseFile();
    }
    struct Expect {
        QString path;
        qint64 offset;
    };
    // The offsets are where each image starts; segment 0x2000 * 16 is 0x20000. srec_cat shifts the
    // data back by as much, as a binary file starts at address 0 and would otherwise begin with a
    // long gap.
    for (const Expect &e : {Expect{linPath, 0x3FFF0}, Expect{segPath, 0x20000}}) {
        const QString outBin = tempPath("back.bin");
        QByteArray out;
        ASSERT_EQ(run(srecCat(), {e.path, "-intel", "-offset", QString::number(-e.offset), "-o", outBin, "-binary"},
                      &out),
                  0)
            << out.toStdString();
        EXPECT_EQ(fileBytes(outBin), bin) << e.path.toStdString();
    }
}
