#pragma once
// Every message box, input box, file dialog and print dialog of the library and
// the GUI program goes through the prompter. The product shows Qt dialogs; tests
// install a scripted prompter that answers and records what was asked.
#include <QString>
#include <QStringList>

#include <memory>

class QFont;
class QMessageBox;
class QPrinter;
class QWidget;

namespace kx {

// Message box styles and answers keep the classic numeric values, so a call reads
// like the box it stands for: msgBox(text, vbOKCancel | vbQuestion, title).
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

struct FileDialogRequest {
    bool save = false;            // save dialog, else open dialog
    QString title;
    QString initialDir;
    QString fileName;             // proposed file name
    QString filter;               // "Text (*.txt)|*.txt|All files|*.*" or a Qt filter string
    QString defaultExt;           // without dot
    bool overwritePrompt = true;  // save: ask before replacing an existing file
    bool fileMustExist = true;    // open: only existing files
    int filterIndex = 1;          // the filter shown first, counted from 1
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // Returns one of MsgBoxResult.
    virtual int msgBox(const QString &prompt, int style = vbOKOnly, const QString &title = QString()) = 0;
    // Returns the typed text; *cancelled is set when the user cancelled (the text is then empty).
    virtual QString inputBox(const QString &prompt, const QString &title = QString(),
                             const QString &defaultText = QString(), bool *cancelled = nullptr) = 0;
    // Returns the chosen path, or an empty text when cancelled.
    virtual QString fileDialog(const FileDialogRequest &request) = 0;
    // Lets the user set up the printer, and choose to print only the selection
    // (the printer's range is then QPrinter::Selection); false when cancelled.
    virtual bool printDialog(QPrinter &printer, const QString &title = QString()) = 0;
};

// The prompter in force (the Qt one unless a test installed another).
Prompter &prompter();
// Installs a prompter (not owned); nullptr restores the Qt one.
void setPrompter(Prompter *p);

// The print job after the dialog: one printer line per text line in the font,
// a new page when one is full. False when the printer cannot be started. A
// printer that prints into a file (PDF) is refused at once, with the reason in
// *refused ("Not a regular file"), when a FIFO, a device or a folder stands
// there, a link followed to its target; no file there yet is fine.
bool printLines(QPrinter &printer, const QStringList &lines, const QFont &font, QString *refused = nullptr);

// Converts the classic "Description|*.ext|..." filter to Qt's ";;" form; a Qt
// filter is returned unchanged. A description that already ends in its
// patterns ("Logs (*.log)|*.log") keeps them once.
QString toQtFileFilter(const QString &filter);

// The folder a file dialog opens in: the proposed folder when it exists, else
// lastChosen (the folder of the file last chosen in a dialog) when it exists,
// else the user's documents folder (the home folder when there is none). An
// empty proposal or "." proposes nothing, so no dialog opens in whatever
// folder the program happened to be started from.
QString fileDialogFolder(const QString &proposed, const QString &lastChosen);

// The message box the Qt prompter shows, with the icon of style and before its
// buttons are added: wide enough for its title beside the window manager's
// buttons, which its text alone need not make it.
std::unique_ptr<QMessageBox> makeMessageBox(const QString &prompt, int style, const QString &title,
                                            QWidget *parent = nullptr);

} // namespace kx
