/*
 * Puts questions to the user through Qt's dialogs and prints lines of text. Callers go through
 * prompter(), which returns the object given to setPrompter or, when there is none, a QtPrompter
 * that lasts as long as the program. The functions further down turn style flags, bar-separated
 * filters and proposed folders into what the Qt dialogs take. The file dialog also feeds the
 * folder of the last chosen file into the next request.
 */
#include "kxPrompter.h"

#include "core/services/kxSaveFile.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStandardPaths>

namespace kx {
namespace {

QWidget *dialogParent() { return QApplication::activeWindow(); }

class QtPrompter final : public Prompter {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override {
        const std::unique_ptr<QMessageBox> made =
            makeMessageBox(prompt, style, title.isEmpty() ? QApplication::applicationName() : title, dialogParent());
        QMessageBox &box = *made;
        struct B { QMessageBox::StandardButton qt; int result; };
        QList<B> buttons;
        // The style packs several choices into one number: these low three bits pick the button
        // set, makeMessageBox reads the icon from another group of bits, and the default button
        // has flags of its own. A set not listed here gets OK alone.
        switch (style & 0x7) {
        case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
        case vbAbortRetryIgnore:
            buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
            break;
        case vbYesNoCancel:
            buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
            break;
        case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
        case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
        default: buttons = {{QMessageBox::Ok, vbOK}}; break;
        }
        for (const B &b : buttons)
            box.addButton(b.qt);
        // A zero-based position in the button list. A third default asked of a two-button set is
        // out of range, and Qt then picks the default itself.
        const int def = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
        if (def < buttons.size())
            box.setDefaultButton(buttons[def].qt);
        const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
        for (const B &b : buttons)
            if (b.qt == clicked)
                return b.result;
        // Closed by Escape or the window's close box: the cancel-like answer.
        return buttons.size() > 1 ? buttons.back().result : vbOK;
    }

    QString inputBox(const QString &prompt, const QString &title, const QString &defaultText,
                     bool *cancelled) override {
        bool ok = false;
        const QString text = QInputDialog::getText(dialogParent(), title, prompt, QLineEdit::Normal,
                                                   defaultText, &ok);
        // An empty answer and a cancelled box both return an empty string; only this flag, which
        // the caller may leave out, tells them apart.
        if (cancelled)
            *cancelled = !ok;
        return ok ? text : QString();
    }

    QString fileDialog(const FileDialogRequest &r) override {
        QFileDialog dlg(dialogParent(), r.title, fileDialogFolder(r.initialDir, m_lastChosenFolder),
                        toQtFileFilter(r.filter));
        dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // A save accepts a name that does not exist yet, and so does an open unless the request
        // insists on an existing file.
        dlg.setFileMode(r.save ? QFileDialog::AnyFile
                               : (r.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
        if (!r.defaultExt.isEmpty())
            dlg.setDefaultSuffix(r.defaultExt);
        if (!r.overwritePrompt)
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
        const QStringList filters = dlg.nameFilters();
        // The request counts filters from 1, Qt's list from 0; an index outside the list leaves
        // the dialog on its own first choice.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dlg.selectNameFilter(filters.at(r.filterIndex - 1));
        if (!r.fileName.isEmpty())
            dlg.selectFile(r.fileName);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        const QString chosen = dlg.selectedFiles().first();
        // Reached only after an accepted choice, so a cancelled dialog leaves the remembered
        // folder as it was.
        m_lastChosenFolder = QFileInfo(chosen).absolutePath();
        return chosen;
    }

    bool printDialog(QPrinter &printer, const QString &title) override {
        QPrintDialog dlg(&printer, dialogParent());
        dlg.setOption(QAbstractPrintDialog::PrintSelection);
        if (!title.isEmpty())
            dlg.setWindowTitle(title);
        return dlg.exec() == QDialog::Accepted;
    }

private:
    QString m_lastChosenFolder;
};

QtPrompter &qtPrompter() {
    static QtPrompter p;
    return p;
}

// Not owned: whoever sets a prompter must keep it alive until another is set. Setting nullptr
// brings the Qt dialogs back.
Prompter *g_prompter = nullptr;

} // namespace

Prompter &prompter() { return g_prompter ? *g_prompter : qtPrompter(); }

void setPrompter(Prompter *p) { g_prompter = p; }

// Prints each entry as one line, without wrapping. The reason in refused is filled only when the
// output file is turned down; a printer that cannot start gives false and leaves it untouched.
bool printLines(QPrinter &printer, const QStringList &lines, const QFont &font, QString *refused) {
    // The printer opens its file as it stands: a FIFO would hold the job until
    // a reader came, a device node would take the pages.
    if (!printer.outputFileName().isEmpty()) {
        QString target, error;
        if (!saveTarget(printer.outputFileName(), &target, &error)) {
            if (refused)
                *refused = error;
            return false;
        }
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height();
    const int pageHeight = painter.viewport().height();
    int y = lineHeight;
    for (const QString &text : lines) {
        if (y > pageHeight) {
            printer.newPage();
            y = lineHeight;
        }
        painter.drawText(0, y, text);
        y += lineHeight;
    }
    // The job is finished here, and its result is the function's.
    return painter.end();
}

namespace {

QStringList patternList(const QString &patterns) {
    return patterns.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
}

// The order counts: the same patterns in another sequence are not a match.
bool samePatterns(const QStringList &a, const QStringList &b, Qt::CaseSensitivity cs) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], cs) != 0)
            return false;
    return true;
}

// One Qt name filter: the dialog takes the patterns from the text's last
// parentheses, so a description that shows its patterns already gets none
// added, and one that shows them in other letters shows the ones in force.
QString nameFilter(const QString &description, const QString &patterns) {
    // For the pattern *.txt, the description "Text (*.txt)" stays as it is, "Text (*.TXT)" becomes
    // "Text (*.txt)", and plain "Text" becomes "Text (*.txt)".
    const QStringList wanted = patternList(patterns);
    const QString joined = wanted.join(QLatin1Char(' '));
    static const QRegularExpression shown(QStringLiteral("^(.*)\\(([^()]*)\\)$"));
    const QRegularExpressionMatch m = shown.match(description);
    if (m.hasMatch()) {
        const QStringList inText = patternList(m.captured(2));
        if (samePatterns(inText, wanted, Qt::CaseSensitive))
            return description;
        if (samePatterns(inText, wanted, Qt::CaseInsensitive))
            return QStringLiteral("%1(%2)").arg(m.captured(1), joined);
    }
    // Both values go in by one arg call; with two calls, a "%2" within the description would be
    // taken for a place to fill.
    return QStringLiteral("%1 (%2)").arg(description, joined);
}

} // namespace

// "Text|*.txt|All|*.*" becomes "Text (*.txt);;All (*.*)". A filter without a bar is taken to be in
// Qt's form already.
QString toQtFileFilter(const QString &filter) {
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Steps through pairs of description and patterns; a last description without patterns is
    // dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << nameFilter(parts[i].trimmed(), parts[i + 1]);
    return out.join(QStringLiteral(";;"));
}

QString fileDialogFolder(const QString &proposed, const QString &lastChosen) {
    // A single dot counts as no proposal. Each candidate must be an existing folder, or the next
    // is tried: the last chosen one, the documents folder, then the home folder.
    if (!proposed.isEmpty() && proposed != QLatin1String(".") && QFileInfo(proposed).isDir())
        return proposed;
    if (!lastChosen.isEmpty() && QFileInfo(lastChosen).isDir())
        return lastChosen;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

std::unique_ptr<QMessageBox> makeMessageBox(const QString &prompt, int style, const QString &title, QWidget *parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title);
    box->setText(prompt);
    switch (style & 0x70) {
    case vbCritical: box->setIcon(QMessageBox::Critical); break;
    case vbQuestion: box->setIcon(QMessageBox::Question); break;
    case vbExclamation: box->setIcon(QMessageBox::Warning); break;
    case vbInformation: box->setIcon(QMessageBox::Information); break;
    default: break;
    }
    // The icon rebuilds the box's layout: the room for the title comes after it.
    // Room for the title in a bold title-bar font beside the window's icon and
    // its three buttons; the box sizes itself by its text and buttons only.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics fm(titleFont);
    // A title 200 pixels wide in a font 20 high asks for 200 + 6 * 20 = 320 pixels.
    const int least = fm.horizontalAdvance(title) + 6 * fm.height();
    // The spacer has no height and spans all columns in a new last row, so it widens the box
    // without moving its contents. The layout owns it from then on.
    if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
        grid->addItem(new QSpacerItem(least, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    return box;
}

} // namespace kx
