#pragma once
// A prompter for tests: answers from a queue and records every question.
#include "kxPrompter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

namespace kx::sim {

class ScriptedPrompter final : public Prompter {
public:
    struct Asked {
        enum Kind { MsgBox, InputBox, FileDialog, PrintDialog } kind;
        QString prompt;  // message, input prompt, or dialog title
        QString title;
        int style = 0;   // message box style, or 1 for a save dialog
    };

    ScriptedPrompter();   // installs itself
    ~ScriptedPrompter() override;  // restores the Qt prompter

    // Queued answers are used in order; with none queued a box answers its
    // default button, an input box is cancelled, a file dialog is cancelled and a
    // print dialog is cancelled.
    void answerMsgBox(int result) { m_msg.push_back(result); }
    // A real box runs a modal loop in which clicks, timers and closes arrive:
    // fn runs inside the next message or input box, before it answers.
    void whileNextBoxIsOpen(std::function<void()> fn) { m_whileOpen = std::move(fn); }
    void answerInput(const QString &text) { m_input.push_back({text, false}); }
    void cancelInput() { m_input.push_back({QString(), true}); }
    void answerFile(const QString &path) { m_files.push_back(path); }
    void answerPrint(bool ok) { m_print.push_back({ok, false, QString()}); }
    // Accepts the print dialog with the user's choice of printing only the
    // selection, printing into a PDF file (empty: the printer as it stands).
    void answerPrint(bool selectionOnly, const QString &pdfFile) { m_print.push_back({true, selectionOnly, pdfFile}); }

    const QList<Asked> &asked() const { return m_asked; }
    int count(Asked::Kind kind) const;
    QStringList msgBoxTexts() const;
    const Asked *last() const { return m_asked.isEmpty() ? nullptr : &m_asked.last(); }
    // The request of the last file dialog, whole.
    const FileDialogRequest &lastFileRequest() const { return m_lastFileRequest; }
    void clear() { m_asked.clear(); }

    int msgBox(const QString &prompt, int style, const QString &title) override;
    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                     bool *cancelled) override;
    QString fileDialog(const FileDialogRequest &request) override;
    bool printDialog(QPrinter &printer, const QString &title) override;

    // The answer of a box's default button for this style.
    static int defaultAnswer(int style);

private:
    std::deque<int> m_msg;
    std::function<void()> m_whileOpen;
    std::deque<std::pair<QString, bool>> m_input;
    std::deque<QString> m_files;
    struct PrintAnswer {
        bool ok;
        bool selectionOnly;
        QString pdfFile;
    };
    std::deque<PrintAnswer> m_print;
    FileDialogRequest m_lastFileRequest;
    QList<Asked> m_asked;
};

} // namespace kx::sim
