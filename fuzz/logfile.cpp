// Log-interpreter files: the reader alone with every answer to its two
// questions, and the window's load of the same bytes as a file.
// Seeds: tests/loginterpret/golden
// Grow: fuzz/seeds/logfile/blanks.log 32800 lines
// MaxLen: 65536
#include "kxFuzz.h"

#include "clsLogInterpret.h"
#include "w2tap/LogFileFormat.h"
#include "w2tap/frmLogInterpret.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = kx::fuzz::text(data, size);
    for (int answers = 0; answers < 4; ++answers) {
        kx::logfile::ReadQuestions q;
        q.loadWithoutHeader = [=] { return (answers & 1) != 0; };
        q.loadDespiteIdMismatch = [=] { return (answers & 2) != 0; };
        (void)kx::logfile::read(text, answers != 0, QStringLiteral("W2-TAP communication interface"),
                                answers == 3 ? QString() : QStringLiteral("'"), q);
    }

    static clsLogInterpret *log = [] {
        auto *l = new clsLogInterpret();
        l->Init(true);
        l->SetFileAccess(QStringLiteral("W2-TAP communication interface"));
        return l;
    }();
    frmLogInterpret *w = frmLogInterpret::of(*log);
    w->LoadLogFile(kx::fuzz::inputFile(data, size, QStringLiteral("input.log")));
    kx::fuzz::resetPrompter();
    return 0;
}
