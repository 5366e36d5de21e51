// Texts logged to the log console, as the modules log what they read (a reply,
// a file's line in a message): each line of the input, ended by a line feed
// without a carriage return before it, is one text handed to GlobalLogEntry,
// and its CR LF pairs are the text's own line breaks. The console keeps
// its newest lines and, when full, marks the loss at its top; its window and
// lines stay for the run, emptied before every input.
// Grow: fuzz/seeds/logconsole/fields.txt 102400 bytes
// MaxLen: 131072
#include "kxFuzz.h"

#include "core/services/GlobalLogEntry.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxLineListModel.h"

#include <QCoreApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    kx::LogConsole &console = kx::logConsole();
    console.setLogEnabled(true);
    kx::LineListModel &lines = console.window(true)->lines();
    lines.clear();
    const QString input = kx::fuzz::text(data, size);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= input.size(); ++i) {
        if (i == input.size() || (input.at(i) == u'\n' && (i == 0 || input.at(i - 1) != u'\r'))) {
            GlobalLogEntry(input.mid(start, i - start));
            start = i + 1;
        }
    }
    if (lines.count() > kx::frmWinQuillCC::kMaxLines)
        std::abort();
    // The list's batches reach its view.
    QCoreApplication::processEvents();
    return 0;
}
