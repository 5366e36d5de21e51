#pragma once
// A prompter for tests: answers from a queue and records every question.
#include "kxPrompter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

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
    void answerInput(const QString &text) { m_input.push_back({text, false}); }
    void cancelInput() { m_input.push_back({QString(), true}); }
    void answerFile(const QString &path) { m_files.push_back(path); }
    void answerPrint(bool ok) { m_print.push_back(ok); }

    const QList<Asked> &asked() const { return m_asked; }
    int count(Asked::Kind kind) const;
    QStringList msgBoxTexts() const;
    const Asked *last() const { return m_asked.isEmpty() ? nullptr : &m_asked.last(); }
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
    std::deque<std::pair<QString, bool>> m_input;
    std::deque<QString> m_files;
    std::deque<bool> m_print;
    QList<Asked> m_asked;
};

} // namespace kx::sim
