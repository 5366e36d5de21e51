// The log interpreter window's files: load, save, save as, reload from the
// recent files and the default name and filter set by the owner.
#include "w2tap/frmLogInterpret.h"

#include "clsXTimer.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "kxBusyPointer.h"
#include "kxCtrlProps.h"
#include "kxLineListModel.h"
#include "kxTextFile.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "w2tap/LogFileFormat.h"

#include <QComboBox>
#include <QDateTime>
#include <QPushButton>

namespace {

using kx::kCrLf;
const QString kLoadTitle = QStringLiteral("kxLib Load Log File");
const QString kSaveTitle = QStringLiteral("kxLib Save Log File");
} // namespace

// The signal carries a reference to id, and the owner's answer is written into it before emit
// returns. This needs a direct connection; without an answer the identifier stays empty.
QString frmLogInterpret::fileId() {
    QString id;
    emit FileIDRequest(id);
    return id;
}

// Call it after Init, which clears both names and resets the filter. A given filter goes in front
// of those already there, so a second call adds to the first; an empty one leaves them alone.
void frmLogInterpret::SetFileAccess(const QString &DefFileN, const QString &DefFileFilt) {
    m_fileSpec = DefFileN;
    m_dlgFileName = DefFileN;
    if (!DefFileFilt.isEmpty())
        m_dlgFilter = DefFileFilt + QLatin1Char('|') + m_dlgFilter;
}

void frmLogInterpret::AddRecentFile(const QString &FileSpec, bool &Found) {
    // Looked up before the name is entered, since afterwards it would be found every time. The
    // comparison ignores case.
    Found = m_cmbFileSpec->findText(FileSpec, Qt::MatchFixedString) >= 0;
    kx::enterRecentFile(m_cmbFileSpec, FileSpec);
}

// ---- Reading ---------------------------------------------------------------------------

bool frmLogInterpret::LoadLogFile(const QString &FileSpec) { return loadLogFile(FileSpec, LoadMode::KeepWhenEmpty); }

void frmLogInterpret::showLoadError(long number, const QString &description, const QString &FileSpec) {
    QString text;
    if (number == kx::errBadFileNameOrNumber)
        text = QStringLiteral("ERROR: File not found.") + kCrLf + FileSpec;
    else
        text = QStringLiteral("ERROR (%1) ").arg(number) + kCrLf + description;
    kx::prompter().msgBox(text, kx::vbCritical, kLoadTitle);
}

bool frmLogInterpret::loadLogFile(const QString &FileSpec, LoadMode mode) {
    // Refused before the status, the timer or the current line is touched, so a run that holds the
    // lock is not disturbed.
    if (logLocked()) {
        kx::prompter().msgBox(QStringLiteral("ERROR: Cannot load file, the log is locked") + kCrLf +
                                  QStringLiteral("Any modification is forbidden now.") + kCrLf +
                                  QStringLiteral("Try later after current operation is finished"),
                              kx::vbCritical, kLoadTitle);
        return false;
    }
    LogInterpretBusy busy(*this);
    // Gives the list the focus on every way out from here on. It is declared after busy and so
    // destroyed before it, while the window that owns the list still exists even if an unload is
    // waiting.
    struct FocusList {
        kx::LineListView *list;
        ~FocusList() { list->setFocus(); }
    } focus{m_lstLog};
    if (!m_timer)
        m_timer = std::make_unique<clsXTimer>();
    m_timer->StartTimer();
    SetStatus(QStringLiteral("Loading..."));
    m_engine->setIP(-1);

    kx::TextFileResult read;
    const QString text = kx::readAnsiFile(FileSpec, &read);
    // Only a file that is not there is not found; one that cannot be reached says why.
    if (read.missing) {
        showLoadError(kx::errBadFileNameOrNumber, QString(), FileSpec);
        return false;
    }
    if (!read.ok) {
        showLoadError(kx::errPathFileAccess, read.error, FileSpec);
        return false;
    }
    const QString mismatch = QStringLiteral("ERROR: File ID mismatch") + kCrLf + QStringLiteral("File was not created by ") +
                             windowTitle() + kCrLf + QStringLiteral("Do you want to load it anyway?");
    // The reader asks back through these two while it checks the text. Both show the same message
    // but with different buttons, and any answer other than Yes or OK refuses the file.
    kx::logfile::ReadQuestions questions;
    questions.loadWithoutHeader = [&] {
        return kx::prompter().msgBox(mismatch, kx::vbYesNo | kx::vbCritical, kLoadTitle) == kx::vbYes;
    };
    questions.loadDespiteIdMismatch = [&] {
        return kx::prompter().msgBox(mismatch, kx::vbOKCancel, kLoadTitle) == kx::vbOK;
    };
    // The owner is asked for its identifier only when files are to be verified.
    const QString expectedId = m_idVerify ? fileId() : QString();
    const kx::logfile::ReadResult result =
        kx::logfile::read(text, m_idVerify, expectedId, m_commentMarker, questions);
    // A refused file leaves the lines alone, as the model is first written to further down.
    if (!result.loaded)
        return false;

    const qint32 count = qint32(result.lines.size());
    // One message for each 100 lines: a file of 250 lines shows 1, 101 and 201.
    for (qint32 i = 0; i < count; i += 100)
        SetStatus(QStringLiteral("Loading... %1 of ? lines loaded.").arg(i + 1));
    if (mode == LoadMode::Append && count > 0) {
        // An empty log still holds one empty line; replacing it keeps a blank line from standing
        // above the appended ones.
        if (lastIndex() == 0 && model().line(0).isEmpty())
            model().setLines(result.lines);
        else
            model().appendLines(result.lines);
        model().flush();
        SetFileChanged(true);
    } else if (count > 0) {
        // A file without lines is treated by mode: Fresh leaves a log of one empty line, while
        // KeepWhenEmpty and Append keep the present lines. All three count as loaded and return
        // true.
        model().setLines(result.lines);
    } else if (mode == LoadMode::Fresh) {
        model().setLines({QString()});
    }
    SetStatus(QStringLiteral("Done. %1 lines loaded in ").arg(count) +
              QString::number(m_timer->LapTime().toDouble(), 'f', 3) + QStringLiteral("[ms]"));
    // The current line was set to -1 at the start of the load; the first line of the log becomes
    // current, after an append too.
    Jump(0);
    Refresh(ip());
    UpdateScrollRange();
    return true;
}

// ---- Writing ----------------------------------------------------------------------------

void frmLogInterpret::SaveLogFile(const QString &FileSpec, bool &Ok) {
    // Set first, so that a cancelled or failed save reports false without further steps.
    Ok = false;
    LogInterpretBusy busy(*this);
    // The whole file is built in memory, header first, and written in one call at the end. Until
    // then a cancel costs nothing on disk.
    QString text = kx::logfile::headerText(m_commentMarker, fileId(), UtiLib::XToC(QDateTime::currentDateTime()));
    const QStringList all = lines();
    const qint32 n = qint32(all.size());
    // The status changes every 1000 lines, at 0, 1000 and 2000 for a log of 2500, but a cancel is
    // looked for before each line.
    for (qint32 i = 0; i < n; ++i) {
        if (i % 1000 == 0)
            SetStatus(QStringLiteral("Saving...  %1 of %2 lines saved.").arg(i).arg(n));
        if (cancelRequest())
            break;
        kx::logfile::appendLine(text, all.at(i));
    }
    // A save cut short keeps the file as it was and the log marked as changed.
    if (cancelRequest()) {
        // The request is used up here; left set, it would stop the next save at its first line.
        m_engine->setCancelRequest(false);
        SetStatus(QStringLiteral("Canceled."));
        return;
    }
    const kx::TextFileResult written = kx::writeAnsiFileAtomic(FileSpec, text);
    if (!written.ok) {
        kx::prompter().msgBox(QStringLiteral("Save File Error (%1) ").arg(kx::errPathFileAccess) + kCrLf + written.error +
                                  kCrLf + objectName(),
                              kx::vbExclamation, kSaveTitle);
        SetStatus(QStringLiteral("Save File Error (%1)").arg(kx::errPathFileAccess));
        return;
    }
    SetStatus(QStringLiteral("Done."));
    SetFileChanged(false);
    Ok = true;
}

// ---- Commands -----------------------------------------------------------------------------

void frmLogInterpret::onLoadFile() {
    // With no current line, as after ClearLog, no question is asked and this mode stays, so an
    // empty file does not wipe the log.
    LoadMode mode = LoadMode::KeepWhenEmpty;
    if (ip() > -1) {
        QString question = QStringLiteral("Overwrite current content?");
        if (m_fileChanged)
            question = QStringLiteral("WARNING: 'Yes' will discard any changes you made") + kCrLf + question;
        // The second button, No, is the default, so a hasty Enter appends to the log and does not
        // discard it.
        const int answer = kx::prompter().msgBox(
            question, kx::vbYesNoCancel | kx::vbDefaultButton2 | (m_fileChanged ? kx::vbExclamation : kx::vbQuestion),
            QStringLiteral("kxLib Load Log file"));
        if (answer != kx::vbYes && answer != kx::vbNo)
            return;
        // Yes: the file's lines in place of the log, once it was read; No: after them.
        mode = answer == kx::vbYes ? LoadMode::Fresh : LoadMode::Append;
    }
    kx::FileDialogRequest request;
    request.title = QStringLiteral("Load Log History/Command File");
    request.initialDir = m_dlgInitDir;
    request.fileName = m_dlgFileName;
    request.filter = m_dlgFilter;
    const QString path = kx::prompter().fileDialog(request);
    if (path.isEmpty())
        return;
    // The choice is remembered before the load and stays even when the load fails; the recent
    // files get it only on success.
    m_fileSpec = m_dlgFileName = path;
    {
        const kx::BusyPointer pointer;
        if (loadLogFile(m_fileSpec, mode)) {
            bool found = false;
            AddRecentFile(m_fileSpec, found);
            // After a replacement the log equals the file and counts as unchanged; after an append
            // it matches no file and counts as changed.
            SetFileChanged(mode == LoadMode::Append);
        }
    }
    m_lstLog->setFocus();
}

void frmLogInterpret::onReload(const QString &FileSpec) {
    // The question comes only when there are changes to lose; an unchanged log is reloaded at
    // once.
    if (m_fileChanged &&
        kx::prompter().msgBox(QStringLiteral("Log modified, changes will be discarded!") + kCrLf +
                                  QStringLiteral("Continue?"),
                              kx::vbYesNo | kx::vbExclamation, QStringLiteral("kxLib Reload Log file")) != kx::vbYes)
        return;
    m_fileSpec = FileSpec;
    // The box must show the same name as m_fileSpec, because onSaveFile compares the two to decide
    // whether it may write without asking.
    kx::setListText(m_cmbFileSpec, FileSpec);
    // The log is replaced only once the file was read; a failed reload keeps it as it was.
    if (loadLogFile(FileSpec, LoadMode::Fresh))
        SetFileChanged(false);
}

// Writes directly only when the box still shows the log's own file, ignoring case. With a.log in
// m_fileSpec, A.LOG in the box saves at once, while b.log leads to the save dialog.
void frmLogInterpret::onSaveFile() {
    // Without a file of its own the log is saved under a name the user chooses.
    if (m_fileSpec.isEmpty() || m_fileSpec.compare(m_cmbFileSpec->currentText(), Qt::CaseInsensitive) != 0) {
        // Goes through the button, so nothing happens while that button is disabled.
        m_cmdSaveAs->click();
        return;
    }
    const kx::BusyPointer pointer;
    bool ok = false;
    SaveLogFile(m_fileSpec, ok);
}

void frmLogInterpret::onSaveAs() {
    kx::FileDialogRequest request;
    request.save = true;
    request.title = QStringLiteral("Save Log History/Command File");
    request.initialDir = m_dlgInitDir;
    request.fileName = m_dlgFileName;
    request.filter = m_dlgFilter;
    // The dialog's own overwrite question is off because this method asks below; otherwise the
    // user would be asked twice.
    request.overwritePrompt = false;
    const QString path = kx::prompter().fileDialog(request);
    if (path.isEmpty())
        return;
    m_fileSpec = m_dlgFileName = path;
    if (kxGlobals::FileExists(path) &&
        kx::prompter().msgBox(QStringLiteral("File exists. Overwrite?") + kCrLf + path, kx::vbOKCancel | kx::vbQuestion,
                              kSaveTitle) != kx::vbOK)
        return;
    const kx::BusyPointer pointer;
    bool ok = false;
    SaveLogFile(path, ok);
    // A cancelled or failed save does not enter its name among the recent files.
    if (ok) {
        bool found = false;
        AddRecentFile(path, found);
    }
}
