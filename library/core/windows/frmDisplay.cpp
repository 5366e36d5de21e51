/*
 * Shows a text in an editable window, searches it, and hands the edited text back after the window
 * closes. The search dialog sends its text and options through StartFind; onStartFind and Find
 * Next turn the current selection into a start position, and ContinueSearch does the searching and
 * moves the selection. Search positions count from 1 in the field's text, where a line break is
 * one character, while cursor positions count from 0. Closing a viewer stores its text for
 * lastClosedText and deletes the viewer, so the shared one is created anew at the next use.
 * Setting the content resets the search, so it has to come before Locate.
 */
#include "frmDisplay.h"

#include "core/windows/kxTextViewer.h"
#include "kxClock.h"

#include "core/windows/frmFind.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxPrompter.h"
#include "kxTwips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>

namespace kx {
namespace {

QString &lastClosed() {
    static QString text;  // kept until the library is unloaded
    return text;
}

// Empties itself when the closed viewer is deleted, which is how sharedViewer knows that it must
// create another.
QPointer<frmDisplay> &libraryViewer() {
    static QPointer<frmDisplay> viewer;
    return viewer;
}

} // namespace

// ---- Find dialog -------------------------------------------------------------------

frmFind::frmFind(QWidget *parent) : QDialog(parent) {
    markForm(this, QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(twipsSize(5370, 1290));
    move(twipsRect(2760, 3750, 0, 0).topLeft());

    auto *label = new QLabel(QStringLiteral("Find What:"), this);
    label->setObjectName(QStringLiteral("lblFindWhat"));
    setGeometryTwips(label, 120, 180, 855, 255);
    m_what = new QComboBox(this);
    m_what->setObjectName(QStringLiteral("cboFindWhat"));
    kx::makeEditable(m_what);
    setGeometryTwips(m_what, 1080, 120, 2895, 315);
    m_what->clear();

    const QString tip = QStringLiteral("Searching is started from the cursor position");
    auto *frame = new QGroupBox(QStringLiteral("Direction"), this);
    frame->setObjectName(QStringLiteral("fraDirection"));
    frame->setToolTip(tip);
    setGeometryTwips(frame, 120, 540, 1600, 660);
    m_up = new QRadioButton(QStringLiteral("Up"), frame);
    m_up->setObjectName(QStringLiteral("optDirection"));
    // Both options carry the same object name and are told apart by this index: 0 is Down, 1 is
    // Up, as in optDirection.
    setCtrlIndex(m_up, 1);
    m_up->setToolTip(tip);
    setGeometryTwips(m_up, 960, 300, 615, 195);
    m_down = new QRadioButton(QStringLiteral("Down"), frame);
    m_down->setObjectName(QStringLiteral("optDirection"));
    setCtrlIndex(m_down, 0);
    m_down->setToolTip(tip);
    setGeometryTwips(m_down, 120, 300, 735, 195);
    m_down->setChecked(true);

    m_case = new QCheckBox(QStringLiteral("Match Case"), this);
    m_case->setObjectName(QStringLiteral("chkMatchCase"));
    setGeometryTwips(m_case, 1920, 660, 1215, 195);
    // Enter takes the entry the typed text names only as the search would find it.
    connect(m_case, &QCheckBox::toggled, this, [this](bool exact) {
        kx::setEnterCase(m_what, exact ? Qt::CaseSensitive : Qt::CaseInsensitive);
    });
    m_whole = new QCheckBox(QStringLiteral("Find Whole Words Only"), this);
    m_whole->setObjectName(QStringLiteral("chkWholeWordsOnly"));
    setGeometryTwips(m_whole, 1920, 960, 2055, 255);

    auto *start = new QPushButton(QStringLiteral("Start"), this);
    start->setObjectName(QStringLiteral("cmdFind"));
    start->setDefault(true);
    setGeometryTwips(start, 4080, 120, 1215, 350);
    connect(start, &QPushButton::clicked, this, &frmFind::cmdFindClick);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    setGeometryTwips(cancel, 4080, 600, 1215, 350);
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    growToChildren(frame, 60);
    setFixedSize(growToChildren(this, 60));
}

// The search runs inside the emit, so a message that nothing was found comes while this dialog is
// still shown. The list of earlier texts is compared with case, so "Gain" and "gain" become two
// entries.
void frmFind::cmdFindClick() {
    const QString text = m_what->currentText();
    if (text.isEmpty())
        return;
    const bool down = m_down->isChecked();  // up when neither option is selected
    emit StartFind(text, down, m_case->isChecked(), m_whole->isChecked());
    if (m_what->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        m_what->addItem(text);
    hide();
}

void frmFind::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The same dialog is shown again and again, and the focus may have stayed on a button or
    // option the last time.
    m_what->setFocus();
}

void frmFind::closeEvent(QCloseEvent *e) {
    e->ignore();
    hide();
}

// ---- Viewer ------------------------------------------------------------------------

const QString &frmDisplay::wordDelimiters() {
    // The underscore is not in the list and so belongs to a word: "bit" is no whole word in
    // "bit_rate".
    static const QString d = QStringLiteral(" ,.;`~!@#$%^&*()-+=[]{}'\":|\\/?<>");
    return d;
}

frmDisplay::frmDisplay() {
    markForm(this, QStringLiteral("frmDisplay"));
    registerLibraryForm(this);
    setWindowTitle(QStringLiteral("Details/Description"));

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtMessage"));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFont(QStringLiteral("Lucida Console")));
    setCentralWidget(m_text);

    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Find"));
    menu->menuAction()->setObjectName(QStringLiteral("mnuFindMenu"));
    QAction *find = menu->addAction(QStringLiteral("Find..."));
    find->setObjectName(QStringLiteral("mnuFind"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction *next = menu->addAction(QStringLiteral("Find Next"));
    next->setObjectName(QStringLiteral("mnuFindNext"));
    next->setShortcut(QKeySequence(Qt::Key_F3));
    connect(find, &QAction::triggered, this, &frmDisplay::mnuFindClick);
    connect(next, &QAction::triggered, this, &frmDisplay::mnuFindNextClick);

    m_find = new frmFind(this);
    connect(m_find, &frmFind::StartFind, this, &frmDisplay::onStartFind);
    resize(twipsSize(4665, 8970) + QSize(0, menuBar()->sizeHint().height()));
    resetSearch();
}

frmDisplay::~frmDisplay() = default;

QString frmDisplay::lastClosedText() { return lastClosed(); }

// Gives line breaks back as CR LF, whatever setContent was given: "a\nb" comes back as "a\r\nb".
// Positions in this string therefore differ from search positions after the first line break.
QString frmDisplay::Content() const {
    QString s = m_text->toPlainText();
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

void frmDisplay::setContent(const QString &text) {
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text->setPlainText(s);
    resetSearch();
}

void frmDisplay::resetSearch() {
    m_search.clear();
    // 0 stands for no position yet; StartSearch turns it into the end of the text at which the
    // direction begins.
    m_pos = 0;
    m_down = true;
    m_matchCase = false;
    m_whole = false;
}

int frmDisplay::selStart() const { return m_text->textCursor().selectionStart(); }

int frmDisplay::selLength() const {
    const QTextCursor c = m_text->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void frmDisplay::SearchOptions(bool down, bool matchCase, bool wholeWords) {
    m_down = down;
    m_matchCase = matchCase;
    m_whole = wholeWords;
}

// Goes on from the last search position: after setContent that is the top of the text, while a
// second call without it looks behind the previous match. An empty keyword leaves the cursor
// alone, and a miss is not reported.
void frmDisplay::Locate(const QString &keyword) {
    SearchOptions(true, false, false);
    StartSearch(keyword, m_pos);
}

bool frmDisplay::StartSearch(const QString &text, qint32 start) {
    // Here -1 means from the end of the text, for a search upwards. The -1 passed to
    // ContinueSearch below means something else: keep m_pos as it is.
    m_pos = start != 0 ? start : (m_down ? 1 : -1);
    m_search = text;
    return ContinueSearch(-1);
}

bool frmDisplay::ContinueSearch(qint32 start) {
    if (start != -1)
        m_pos = start;
    if (m_search.isEmpty())
        return false;
    // Positions count from 1 on the field's text, as the callers' positions do.
    const QString t = m_text->toPlainText();
    const qint32 n = qint32(t.size());
    const qint32 len = qint32(m_search.size());
    const Qt::CaseSensitivity cs = m_matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString &delims = wordDelimiters();
    bool found = false;
    qint32 p = 0;
    // Each round moves m_pos past the match it looked at, so a match refused as part of a word
    // leads on to the next. For the whole word "cat" in "cats cat", position 1 is refused for the
    // "s" behind it, m_pos becomes 4, and the next round finds position 6.
    do {
        p = 0;
        if (m_down) {
            const qsizetype idx = t.indexOf(m_search, qMax(m_pos, 1) - 1, cs);
            if (idx >= 0) {
                p = qint32(idx) + 1;
                m_pos = p + len;
            } else {
                m_pos = n + 1;
            }
        } else if (m_pos != 0) {
            // The last match that ends at or before the search position.
            const qsizetype from = m_pos == -1 ? -1 : m_pos - len;
            // A negative start would make lastIndexOf count from the end of the text. With m_pos 2
            // and a text of 3 characters there is no room for a match, so it is a miss and not a
            // search from the end.
            const qsizetype idx = from < 0 && m_pos != -1 ? -1 : t.lastIndexOf(m_search, from, cs);
            if (idx >= 0) {
                p = qint32(idx) + 1;
                // The next match upwards has to end before this one begins. A match at position 1
                // gives 0, which ends the loop and means that nothing is left above.
                m_pos = p - 1;
            } else {
                m_pos = 0;
            }
        }
        found = p > 0;
        if (found && m_whole) {
            // The neighbours are at p - 2 and p + len - 1 counted from 0. Where there is none, the
            // start or end of the text serves as the delimiter.
            if (p > 1 && !delims.contains(t.at(p - 2)))
                found = false;
            if (p + len <= n && !delims.contains(t.at(p + len - 1)))
                found = false;
        }
    } while (!found && m_pos >= 1 && m_pos <= n);

    QTextCursor c = m_text->textCursor();
    if (found) {
        c.setPosition(p - 1);
        c.setPosition(p - 1 + len, QTextCursor::KeepAnchor);
    } else {
        // A miss leaves m_pos at n + 1 downwards or 0 upwards; the bound turns this into the end
        // or start of the text. The search does not wrap round, so Find Next in the same direction
        // misses again.
        c.setPosition(qBound(0, m_pos, n));
    }
    // The cursor changed above is a copy; only this call moves the selection in the field.
    m_text->setTextCursor(c);
    return found;
}

void frmDisplay::notFound() {
    prompter().msgBox(QStringLiteral("Search string not found"), vbExclamation, QStringLiteral("kxLib Find Text"));
}

void frmDisplay::onStartFind(const QString &text, bool down, bool matchCase, bool wholeWords) {
    SearchOptions(down, matchCase, wholeWords);
    // Includes the current selection, so a selected match can be found again. With characters 4 to
    // 6 selected, the search starts at 4 downwards or at 6 upwards.
    const qint32 start = down ? selStart() + 1 : selStart() + selLength();
    if (!StartSearch(text, start))
        notFound();
}

void frmDisplay::mnuFindClick() {
    // Set before show, because a change of modality does not take effect on a window already
    // visible. The call does not wait: the answer comes later through StartFind.
    m_find->setWindowModality(Qt::ApplicationModal);
    m_find->show();
    m_find->raise();
}

void frmDisplay::mnuFindNextClick() {
    // Leaves the current selection out, unlike a new search: with characters 4 to 6 selected it
    // goes on at 7 downwards or at 3 upwards. Before any search the text is empty, and the user is
    // told that nothing was found.
    const qint32 start = m_down ? selStart() + selLength() + 1 : selStart();
    if (!ContinueSearch(start))
        notFound();
}

void frmDisplay::closeEvent(QCloseEvent *e) {
    // Has to be taken while the field still exists; edit returns this text after the viewer is
    // gone.
    lastClosed() = Content();
    if (m_find)
        m_find->hide();
    e->accept();
    deleteLater();
}

frmDisplay &sharedViewer() {
    auto &v = libraryViewer();
    if (!v)
        v = new frmDisplay;
    return *v;
}

} // namespace kx

namespace UtiLib {

void Display(const QString &text, const QString &keyword) {
    kx::frmDisplay &v = kx::sharedViewer();
    v.setContent(text);
    v.show();
    v.Locate(keyword);
}

} // namespace UtiLib

namespace kx::textviewer {
// The viewer has no parent and deletes itself when it closes, so a caller that keeps the pointer
// must notice its end.
QWidget *create() { return new frmDisplay; }

void show(QWidget *viewer, const QString &text, const QString &keyword) {
    // Null or a widget of another class gives null here, and the call does nothing.
    auto *v = qobject_cast<frmDisplay *>(viewer);
    if (!v)
        return;
    v->setContent(text);
    v->show();
    v->Locate(keyword);
}

// Uses the library's shared viewer, so whatever it was showing is replaced. The result is the text
// as it stood at the close, with CR LF line breaks.
QString edit(const QString &text, const QString &keyword) {
    // The viewer deletes itself while the loop below handles events. The guarded pointer then
    // turns null, which the loop tests before it asks for visibility.
    QPointer<frmDisplay> viewer = &sharedViewer();
    viewer->setContent(text);
    viewer->Locate(keyword);
    viewer->setWindowModality(Qt::ApplicationModal);
    viewer->show();
    // Modal without blocking: events (the user's typing, other handlers) run until the viewer closes.
    while (viewer && viewer->isVisible())
        currentClock().waitForEvents(100);
    return frmDisplay::lastClosedText();
}
} // namespace kx::textviewer
