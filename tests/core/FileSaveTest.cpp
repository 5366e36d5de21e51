// Saves through the temporary file renamed over the old one: on a disk that
// runs full they fail, say why and keep the old file byte for byte; the saved
// file gets the mode an ordinary save gives; a link is saved through, and
// nothing but a regular file is replaced.
#include "QtPrinters.h"
#include "kxFullDisk.h"
#include "kxTestFiles.h"
#include "kxTestFixture.h"

#include "kxTextFile.h"

#include <QDir>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

using namespace kx;
using namespace kx::test;

namespace {

// The permission bits in octal, as ls shows them.
QString modeOf(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("<missing>");
    return QString::number(st.st_mode & 07777, 8);
}

QString octal(mode_t mode) { return QString::number(mode, 8); }

// The kinds of full disk this machine can have: the tmpfs where it can be
// mounted, the file size limit always.
QList<FullDisk::Kind> diskKinds() {
    QList<FullDisk::Kind> kinds{FullDisk::Kind::FileSizeLimit};
    if (FullDisk::best() == FullDisk::Kind::Tmpfs)
        kinds.prepend(FullDisk::Kind::Tmpfs);
    return kinds;
}

} // namespace

class FileSaveTest : public KxTest {};

TEST_F(FileSaveTest, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    const QByteArray old = "old contents\r\nkept\r\n";
    // Small saves stay in the write buffer until the last flush; larger ones
    // fail in the middle.
    const struct {
        const char *what;
        qsizetype size;
        qint64 room;
    } cases[] = {
        {"one line", 30, 0},
        {"just under the write buffer", 16000, 0},
        {"beyond the write buffer", 40000, 0},
        {"cut after 8 KiB", 40000, 8192},
    };
    int folder = 0;
    for (const FullDisk::Kind kind : diskKinds()) {
        for (const auto &c : cases) {
            const std::string where = std::string(c.what) + (kind == FullDisk::Kind::Tmpfs ? " on tmpfs" : " by limit");
            FullDisk disk(tempPath(QStringLiteral("disk%1").arg(++folder)), kind);
            const QString path = disk.path(QStringLiteral("settings.kxC"));
            ASSERT_NO_FATAL_FAILURE(writeBytes(path, old));
            const QStringList before = QDir(disk.folder()).entryList(QDir::Files);
            TextFileResult r;
            disk.whileFull([&] { r = writeFileAtomic(path, QByteArray(c.size, 'x')); }, c.room);
            EXPECT_FALSE(r.ok) << where;
            EXPECT_EQ(r.error, disk.reason()) << where;
            EXPECT_EQ(fileBytes(path), old) << where;
            EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files), before) << where << ": no temporary file is left";
            // With room again the same save succeeds.
            EXPECT_TRUE(writeFileAtomic(path, QByteArray(c.size, 'x')).ok) << where;
            EXPECT_EQ(fileBytes(path).size(), c.size) << where;
        }
    }
}

TEST_F(FileSaveTest, ASavedFileHasTheModeOfAnOrdinarySave) {
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        const mode_t before = ::umask(mask);
        const QString path = tempPath(QStringLiteral("new%1.txt").arg(mask));
        const bool ok = writeFileAtomic(path, "x").ok;
        ::umask(before);
        ASSERT_TRUE(ok);
        EXPECT_EQ(modeOf(path), octal(0666 & ~mask)) << "umask " << octal(mask).toStdString();
    }
    // A file that is replaced keeps its own mode.
    const QString kept = tempPath("kept.txt");
    ASSERT_NO_FATAL_FAILURE(writeBytes(kept, "old"));
    for (const mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0600)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), mode), 0);
        ASSERT_TRUE(writeFileAtomic(kept, "new").ok);
        EXPECT_EQ(modeOf(kept), octal(mode));
    }
}

TEST_F(FileSaveTest, ALinkIsSavedThroughAndOnlyARegularFileIsReplaced) {
    const auto link = [&](const char *name, const QString &to) {
        EXPECT_TRUE(QFile::link(to, tempPath(name))) << name;
        return tempPath(name);
    };
    const QString fifo = tempPath("pipe");
    ASSERT_NO_FATAL_FAILURE(makeFifo(fifo));
    ASSERT_TRUE(QDir(tempDir.path()).mkdir("folder"));
    struct Refused {
        const char *what;
        QString path;
        QString kind;
    };
    std::vector<Refused> refused = {
        {"a FIFO", fifo, "fifo"},
        {"a link to a FIFO", link("to-pipe", fifo), "link"},
        {"a link to that link", link("to-to-pipe", tempPath("to-pipe")), "link"},
        {"a folder", tempPath("folder"), "folder"},
    };
    // A device node of its own (the null device's numbers) where this user may
    // make one, as root may: /dev/null itself is never put at risk.
    const QString device = tempPath("null");
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        refused.push_back({"a character device", device, "device"});
    const QStringList before = QDir(tempDir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const Refused &c : refused) {
        const TextFileResult r = writeFileAtomic(c.path, "new");
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error, "Not a regular file") << c.what;
        EXPECT_EQ(kindAt(c.path), c.kind) << c.what;
    }
    EXPECT_EQ(kindAt(fifo), "fifo");
    EXPECT_EQ(QDir(tempDir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before)
        << "nothing replaced, no temporary file left";

    // Through a link to a file, and to one yet to be made, the link stays.
    const QString file = tempPath("kept.txt");
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, "old"));
    const struct {
        const char *what;
        QString link, target;
    } followed[] = {
        {"a link to a file", link("to-file", file), file},
        {"a link to a file yet to be made", link("to-new", tempPath("new.txt")), tempPath("new.txt")},
    };
    for (const auto &c : followed) {
        EXPECT_TRUE(writeAnsiFileAtomic(c.link, "saved").ok) << c.what;
        EXPECT_EQ(kindAt(c.link), "link") << c.what;
        EXPECT_EQ(fileBytes(c.target), "saved") << c.what;
    }
}
