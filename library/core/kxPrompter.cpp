/*
 * Shows message, input, file and print dialogs, and prints text lines on a printer. Callers reach
 * the dialogs through prompter(), which returns the object installed with setPrompter or, if there
 * is none, a built-in one based on Qt. An installed prompter is held by bare pointer and not
 * owned, so setPrompter(nullptr) must be called before that object is destroyed. The dialogs run
 * modally, so each call returns only after the user has answered.
 */
#include "kxPrompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

namespace kx {
namespace {

QWidget *dialogParent() { return QApplication::activeWindow(); }

class QtPrompter final : public Prompter {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override {
        QMessageBox box(dialogParent());
        box.setWindowTitle(title.isEmpty() ? QApplication::applicationName() : title);
        box.setText(prompt);
        // The style packs several choices into one number: the icon under mask 0x70, the button
        // set under mask 0x7 and the default button in flags of its own.
        switch (style & 0x70) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct B { QMessageBox::StandardButton qt; int result; };
        // The order of each list matters twice: the default button is picked by position, and the
        // last entry is the answer when the box is closed without a button.
        QList<B> buttons;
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
        const int def = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
        // A position the set does not have, such as the third button of Yes/No, is skipped and Qt
        // chooses the default.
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
        // An empty result can mean either an empty entry or a cancelled dialog; only this flag
        // tells them apart.
        if (cancelled)
            *cancelled = !ok;
        return ok ? text : QString();
    }

    QString fileDialog(const FileDialogRequest &r) override {
        QFileDialog dlg(dialogParent(), r.title, r.initialDir, toQtFileFilter(r.filter));
        dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(r.save ? QFileDialog::AnyFile
                               : (r.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
        if (!r.defaultExt.isEmpty())
            dlg.setDefaultSuffix(r.defaultExt);
        if (!r.overwritePrompt)
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
        const QStringList filters = dlg.nameFilters();
        // filterIndex counts from 1, so 2 selects filters.at(1). Any number outside the list
        // leaves the dialog's own choice.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dlg.selectNameFilter(filters.at(r.filterIndex - 1));
        if (!r.fileName.isEmpty())
            dlg.selectFile(r.fileName);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().first();
    }

    bool printDialog(QPrinter &printer, const QString &title) override {
        QPrintDialog dlg(&printer, dialogParent());
        dlg.setOption(QAbstractPrintDialog::PrintSelection);
        if (!title.isEmpty())
            dlg.setWindowTitle(title);
        return dlg.exec() == QDialog::Accepted;
    }
};

QtPrompter &qtPrompter() {
    static QtPrompter p;
    return p;
}

Prompter *g_prompter = nullptr;

} // namespace

Prompter &prompter() { return g_prompter ? *g_prompter : qtPrompter(); }

void setPrompter(Prompter *p) { g_prompter = p; }

bool printLines(QPrinter &printer, const QStringList &lines, const QFont &font) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height();
    const int pageHeight = painter.viewport().height();
    // drawText takes the baseline of the text, so starting at 0 would put the first line above the
    // page.
    int y = lineHeight;
    for (const QString &text : lines) {
        // With a line height of 20 and a page height of 100, baselines run from 20 to 100, and the
        // sixth line, at 120, starts a new page.
        if (y > pageHeight) {
            printer.newPage();
            y = lineHeight;
        }
        painter.drawText(0, y, text);
        y += lineHeight;
    }
    return painter.end();
}

QString toQtFileFilter(const QString &filter) {
    // A filter without a bar is taken to be in Qt's form already and is passed on unchanged.
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts come in pairs of description and patterns: "Text|*.txt;*.log|All|*.*" becomes "Text
    // (*.txt *.log);;All (*.*)". A description left without patterns at the end is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace kx
