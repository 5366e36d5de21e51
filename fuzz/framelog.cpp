// The frame-log and command-list file reader on any file: ".I2C" and ".lin"
// command lists, ".log" frame logs and the LabVIEW import, in either dialect.
// Seeds: tests/framelog/golden
// Grow: fuzz/seeds/framelog/blanks.I2C 32001 lines
// MaxLen: 40960
#include "kxFuzz.h"

#include "buses/cmdlist/CommandListModel.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the dialect; a seed file's first byte is its quote or a tag letter.
    const auto dialect = (data[0] & 1) ? FrameLog::Dialect::LIN : FrameLog::Dialect::I2C;
    const QString path = kx::fuzz::inputFile(data + 1, size - 1, QStringLiteral("input.log"));
    // A file past the line cap saves itself on the way; those saves go to a
    // folder of their own, emptied after every input.
    QDir saves(QFileInfo(path).dir().filePath(QStringLiteral("autosaves")));
    saves.mkpath(QStringLiteral("."));
    {
        kx::CommandListModel list(dialect);
        list.setAutoSaveFolder(saves.path());
        list.loadFile(path);
        for (int i = 0; i < list.count(); ++i)
            (void)FrameLog::kindOf(list.lineAt(i));
    }
    saves.removeRecursively();
    kx::fuzz::resetPrompter();
    return 0;
}
