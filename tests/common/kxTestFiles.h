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
