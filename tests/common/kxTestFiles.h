#pragma once
// Files of the tests: raw bytes in and out, and the golden files kept beside
// the tests that compare against them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <source_location>
#include <sys/stat.h>

namespace kx::test {

// The whole file, or "<missing>" when it cannot be read, so that a missing
// file never passes for an empty one.
inline QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the file with exactly these bytes; a file that cannot be written
// is a fatal failure (wrap the call in ASSERT_NO_FATAL_FAILURE to stop there).
inline void writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

// What stands at path itself, a link not followed: "file", "link", "fifo",
// "folder", "device" or "missing"; a save must not turn one kind into another.
inline QString kindAt(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("device");
    return QStringLiteral("file");
}

// Makes a FIFO at path; failing to is a fatal failure.
inline void makeFifo(const QString &path) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0) << path.toStdString();
}

// A file of the folder "golden" beside the source file of the calling test.
// A compiler cache may have made the source path relative to the build
// folder, so the folder of the tests is taken from the build where it can.
inline QString goldenPath(const QString &name, std::source_location where = std::source_location::current()) {
    QDir dir = QFileInfo(QString::fromUtf8(where.file_name())).dir();
#ifdef QT_TESTCASE_SOURCEDIR
    if (dir.isRelative())
        dir.setPath(QStringLiteral(QT_TESTCASE_SOURCEDIR "/") + dir.dirName());
#endif
    return dir.filePath(QStringLiteral("golden/") + name);
}

} // namespace kx::test
