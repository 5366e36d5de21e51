#include "kxFuzz.h"

#include "ScriptedPrompter.h"
#include "core/services/kxGlobals.h"
#include "kxTextFile.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

QTemporaryDir *g_dir = nullptr;
kx::sim::ScriptedPrompter *g_prompter = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    // Lives for the whole run: libFuzzer ends the process with exit().
    new QApplication(*argc, *argv);
    QApplication::setApplicationName(QStringLiteral("kxfuzz"));
    // The font system keeps what it loads for the life of the process: load it
    // now, so the first window of an input does not count as a leak.
    {
        QPushButton warmUp(QStringLiteral("Warm up"));
        warmUp.ensurePolished();
        (void)warmUp.sizeHint();
        (void)QFontDatabase::families();
    }
    g_dir = new QTemporaryDir();
    std::atexit([] { delete g_dir; });
    // Default files (settings, automatic frame logs) go to the temporary folder.
    kxGlobals::SetAppPath(g_dir->path());
    g_prompter = new kx::sim::ScriptedPrompter();
    return 0;
}

namespace kx::fuzz {

QString text(const uint8_t *data, size_t size) {
    QString t = kx::decodeTextFile(bytes(data, size));
    // Whatever a file reads as, a save of it reads back the same.
    if (kx::decodeTextFile(kx::encodeTextFile(t)) != t)
        std::abort();
    return t;
}

QString inputFile(const uint8_t *data, size_t size, const QString &name) {
    // The readers decode the file as text() does: its read-back check too.
    (void)text(data, size);
    const QString path = g_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes(data, size)) != qint64(size))
        std::abort();
    return path;
}

void resetPrompter() { g_prompter->clear(); }

} // namespace kx::fuzz
