/*
 * Stands in for the user in tests by registering itself as the current prompter while it lives.
 * Each question is logged in m_asked first, then answered from the front of its own queue, or by
 * the default button or a cancel when that queue is empty.
 */
#include "ScriptedPrompter.h"

#include <QPrinter>
#include <utility>

namespace kx::sim {

ScriptedPrompter::ScriptedPrompter() { setPrompter(this); }

ScriptedPrompter::~ScriptedPrompter() {
    // If another prompter has been installed since, it stays in place.
    if (&prompter() == this)
        setPrompter(nullptr);
}

int ScriptedPrompter::count(Asked::Kind kind) const {
    int n = 0;
    for (const Asked &a : m_asked)
        n += a.kind == kind;
    return n;
}

QStringList ScriptedPrompter::msgBoxTexts() const {
    QStringList out;
    for (const Asked &a : m_asked)
        if (a.kind == Asked::MsgBox)
            out << a.prompt;
    return out;
}

int ScriptedPrompter::defaultAnswer(int style) {
    static const QList<QList<int>> buttons = {
        {vbOK}, {vbOK, vbCancel}, {vbAbort, vbRetry, vbIgnore},
        {vbYes, vbNo, vbCancel}, {vbYes, vbNo}, {vbRetry, vbCancel}};
    // Values 6 and 7 have no button set here and fall back to a lone OK.
    const QList<int> &b = buttons.value(style & 0x7, buttons[0]);
    const int def = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
    // Style 4 with vbDefaultButton2 gives vbNo; with vbDefaultButton3, index 2 is past the end of
    // Yes/No, so vbYes is returned.
    return b.value(def, b[0]);
}

int ScriptedPrompter::msgBox(const QString &prompt, int style, const QString &title) {
    m_asked.append({Asked::MsgBox, prompt, title, style});
    // The callback is taken out before it runs, so a box opened inside it does not run it again.
    // The queue is read afterwards, so the callback can still queue this box's answer.
    if (m_whileOpen)
        std::exchange(m_whileOpen, {})();
    if (m_msg.empty())
        return defaultAnswer(style);
    const int r = m_msg.front();
    m_msg.pop_front();
    return r;
}

QString ScriptedPrompter::inputBox(const QString &prompt, const QString &title, const QString &,
                                   bool *cancelled) {
    m_asked.append({Asked::InputBox, prompt, title, 0});
    if (m_whileOpen)
        std::exchange(m_whileOpen, {})();
    // Cancelled with a null text unless an answer is queued.
    std::pair<QString, bool> a{QString(), true};
    if (!m_input.empty()) {
        a = m_input.front();
        m_input.pop_front();
    }
    if (cancelled)
        *cancelled = a.second;
    return a.first;
}

QString ScriptedPrompter::fileDialog(const FileDialogRequest &r) {
    m_asked.append({Asked::FileDialog, r.title, r.title, r.save ? 1 : 0});
    m_lastFileRequest = r;
    if (m_files.empty())
        return QString();
    const QString f = m_files.front();
    m_files.pop_front();
    return f;
}

bool ScriptedPrompter::printDialog(QPrinter &printer, const QString &title) {
    m_asked.append({Asked::PrintDialog, title, title, 0});
    if (m_print.empty())
        return false;
    const PrintAnswer a = m_print.front();
    m_print.pop_front();
    // A cancelled dialog leaves the printer untouched.
    if (a.ok) {
        printer.setPrintRange(a.selectionOnly ? QPrinter::Selection : QPrinter::AllPages);
        if (!a.pdfFile.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(a.pdfFile);
        }
    }
    return a.ok;
}

} // namespace kx::sim
