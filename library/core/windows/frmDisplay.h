#pragma once
// The text viewer: shows or edits a longer text with a search function. The
// library keeps one viewer for everyone (created on first use) and the text of
// the last closed viewer; a utility-class object may hold one of its own.
#include <QMainWindow>
#include <QPointer>

#include "core/windows/frmFind.h"

class QPlainTextEdit;

namespace kx {


class frmDisplay : public QMainWindow {
    Q_OBJECT
public:
    // The characters that delimit a whole word (tab and line ends are not among them).
    static const QString &wordDelimiters();

    frmDisplay();
    ~frmDisplay() override;

    QString Content() const;
    void setContent(const QString &text);  // also resets the search state
    void Locate(const QString &keyword);
    void SearchOptions(bool down, bool matchCase, bool wholeWords);
    bool StartSearch(const QString &text, qint32 start);
    bool ContinueSearch(qint32 start = -1);

    // Find > Find... and Find > Find Next.
    void mnuFindClick();
    void mnuFindNextClick();

    QPlainTextEdit *txtMessage() const { return m_text; }
    frmFind *findDialog() const { return m_find; }
    // The selection as 0-based start and length.
    int selStart() const;
    int selLength() const;

    // The text of the last closed viewer (empty until one closes).
    static QString lastClosedText();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void onStartFind(const QString &text, bool down, bool matchCase, bool wholeWords);
    void resetSearch();
    void notFound();

    QPlainTextEdit *m_text = nullptr;
    QPointer<frmFind> m_find;
    QString m_search;
    qint32 m_pos = 0;
    bool m_down = true;
    bool m_matchCase = false;
    bool m_whole = false;
};

// The library-wide viewer, created on first use.
frmDisplay &sharedViewer();

} // namespace kx

namespace UtiLib {
// Sets the library-wide viewer's content, shows it modeless and moves to the keyword.
void Display(const QString &text, const QString &keyword);
} // namespace UtiLib
