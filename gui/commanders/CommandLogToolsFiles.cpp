// The command-log half's files: the Load, Save Log and Save Commands items,
// the writer and reader of the log, the recent-files list.
#include "CommandFiles.h"
#include "CommandLogTools.h"

#include "clskxUtiLib.h"
#include "kxBusyPointer.h"
#include "kxClock.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxMainMDI.h"
#include "kxPrompter.h"
#include "kxTextFile.h"
#include "kxUtiLib.h"

#include <QComboBox>
#include <QFileInfo>
#include <QScopedValueRollback>

namespace kxgui {

namespace {

// The box of a file that could not be read or written, with the reason.
QString accessError(const QString &reason) {
    return QStringLiteral("%1:%2 (%3)")
        .arg(kx::errPathFileAccess)
        .arg(kx::Error::runtimeDescription(kx::errPathFileAccess), reason);
}

// The folder part of a path, with its closing slash.
QString folderOf(const QString &path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

} // namespace

struct CommandLogTools::Texts {
    const char *loadTitle;
    const char *saveLogTitle;
    const char *saveCmdTitle;
    const char *loadDefaultPattern;
    const char *loadPattern;
    const char *cmdPattern;
    const char *examples;
    const char *examplesPattern;
    const char *loadFilter;
    int loadFilterIndex;
    const char *logFilter;
    const char *cmdFilter;
    const char *overwriteTitle;
    const char *saveErrorTitle;
    const char *loadErrorTitle;
};

const CommandLogTools::Texts &CommandLogTools::texts() const {
    static const Texts i2c{
        "Load log to I2C",
        "Save I2C log to file",
        "Save I2C commands to file (Tx commands only)",
        "*.I*",
        "*.*",
        "*.I2C",
        "/Examples/I2C examples/",
        "*.I*",
        "I2C cmd files (*.I2C)|*.I2C|I2C log files (*.Log)|*.log|LabView log files (*.Log)|*.log|"
        "Text Files & (*.txt)|*.txt|All Files (*.*)|*.*|",
        5,
        "I2C log files (*.log)|*.log|Text Files & (*.txt)|*.txt|All Files (*.*)|*.*|",
        "I2C command files (*.I2C)|*.I2C|Text Files & (*.txt)|*.txt|All Files (*.*)|*.*|",
        "Save I2C log file",
        "frmI2C/SaveFile",
        "frmI2C/LoadFile",
    };
    static const Texts lin{
        "Load log to LiN",
        "Save LIN log to file",
        "Save LIN commands to file (Tx commands only)",
        "*.l*",
        "*.l*",
        "*.lin",
        "/Examples/Lin examples/",
        "*.l*",
        "LIN cmd files (*.Lin)|*.lin|LIN log files (*.Log)|*.log|LabView log files (*.Log)|*.log|"
        "Text Files & (*.txt)|*.txt|All Files (*.*)|*.*|",
        1,
        "LIN log files (*.log)|*.log|Text Files & (*.txt)|*.txt|All Files (*.*)|*.*|",
        "LIN command files (*.lin)|*.lin|Text Files & (*.txt)|*.txt|All Files (*.*)|*.*|",
        "Save LiN log file",
        "frmLIN/SaveFile",
        "frmLIN/LoadFile",
    };
    return m_dialect == CommanderDialect::I2C ? i2c : lin;
}

// ---- Menu commands ------------------------------------------------------------------------------

void CommandLogTools::mnuLoad_Click() {
    fileCommand(mstrCmdFileSpec, QLatin1String(texts().loadDefaultPattern), false, false);
}

void CommandLogTools::mnuSave_Click() { fileCommand(mstrLogFileSpec, QStringLiteral("*.log"), true, false); }

void CommandLogTools::mnuSaveTx_Click() {
    fileCommand(mstrCmdFileSpec, QLatin1String(texts().cmdPattern), true, true);
}

void CommandLogTools::fileCommand(QString &remembered, const QString &defaultPattern, bool save, bool txOnly) {
    const Texts &t = texts();
    try {
        // Only the folder of the remembered path is kept, with the item's pattern.
        const QString pattern = !save ? QLatin1String(t.loadPattern) : txOnly ? QLatin1String(t.cmdPattern)
                                                                             : QStringLiteral("*.log");
        // With no file of its own yet, a dialog opens where the last file of the
        // recent list lies, else where the dialog service chooses (the last
        // folder used, the user's documents): never the program's own folder.
        if (remembered.isEmpty())
            remembered = recentFolder() + defaultPattern;
        remembered = folderOf(remembered) + pattern;

        kx::FileDialogRequest r;
        r.save = save;
        r.overwritePrompt = false;  // SaveLogFile asks its own question
        r.fileMustExist = false;
        if (!save) {
            r.title = QLatin1String(t.loadTitle);
            // The kit's examples where they are installed, else the folder the
            // files of this window were last loaded from or saved to.
            const QString examples = utiLib().GetAppPath() + QLatin1String(t.examples);
            r.initialDir = QFileInfo(examples).isDir() ? examples : folderOf(remembered);
            r.fileName = QLatin1String(t.examplesPattern);
            r.filter = QLatin1String(t.loadFilter);
            r.filterIndex = t.loadFilterIndex;
        } else {
            r.title = QLatin1String(txOnly ? t.saveCmdTitle : t.saveLogTitle);
            r.initialDir = folderOf(remembered);
            r.fileName = pattern;
            r.filter = QLatin1String(txOnly ? t.cmdFilter : t.logFilter);
            r.filterIndex = 1;
        }
        const QString chosen = kx::prompter().fileDialog(r);
        if (chosen.isEmpty())
            kx::Error::raise(kx::errDialogCancel, QStringLiteral("CommonDialog"));
        remembered = chosen;
        if (!save) {
            AddRecentFile(remembered);
            LoadLogFile(remembered);
        } else if (SaveLogFile(remembered, txOnly)) {
            AddRecentFile(remembered);
        }
    } catch (const kx::Error &e) {
        if (e.number() != kx::errDialogCancel)
            showError(e.number(), e.description(), e.source());
    }
}

// ---- Writing and reading ----------------------------------------------------------------------------

bool CommandLogTools::FileExists(const QString &FileSpec) { return utiLib().FileExists_(FileSpec); }

bool CommandLogTools::SaveLogFile(QString &FileSpec, bool TxOnly) {
    FileSpec = cmdfile::withExtension(FileSpec, m_dialect, TxOnly);
    if (FileExists(FileSpec) &&
        kx::prompter().msgBox(QStringLiteral("File exists. Overwrite?\r\n") + FileSpec, kx::vbOKCancel,
                              QLatin1String(texts().overwriteTitle)) != kx::vbOK)
        return false;
    kx::BusyPointer pointer;
    // A temporary file renamed over the old one: a failed save leaves it whole.
    const kx::TextFileResult saved = kx::writeAnsiFileAtomic(
        FileSpec, cmdfile::fileText(m_dialect, m_model->lines(), TxOnly, cmdfile::headerDateText()));
    if (saved.ok)
        return true;
    pointer.off();
    kx::prompter().msgBox(accessError(saved.error), kx::vbOKOnly, QLatin1String(texts().saveErrorTitle));
    return false;
}

void CommandLogTools::LoadLogFile(const QString &FileSpec) {
    const QScopedValueRollback<int> loading(m_loading, m_loading + 1);
    kx::BusyPointer pointer;
    kx::TextFileResult read;
    const QString text = kx::readAnsiFile(FileSpec, &read);
    if (!read.ok) {
        pointer.off();
        kx::prompter().msgBox(read.missing ? QStringLiteral("%1:%2").arg(kx::errFileNotFound).arg(
                                            kx::Error::runtimeDescription(kx::errFileNotFound))
                                      : accessError(read.error),
                              kx::vbOKOnly, QLatin1String(texts().loadErrorTitle));
        return;
    }
    cmdfile::Reader reader(m_dialect);
    // The window stays while this runs: it counts as busy.
    for (const QString &line : kx::splitLines(text)) {
        if (reader.finished())
            break;
        if (std::optional<QString> logLine = reader.take(line))
            m_model->AddLogLine(*logLine);
        kx::currentClock().waitForEvents(0);
    }
    int cursor = m_model->cursor();
    m_model->SelectNextExecutableLine(cursor);
}

QString CommandLogTools::recentFolder() const {
    QString file = cmbFileSpec->currentText();
    if (file.isEmpty() && cmbFileSpec->count() > 0)
        file = cmbFileSpec->itemText(cmbFileSpec->count() - 1);
    return folderOf(file);
}

void CommandLogTools::AddRecentFile(const QString &FileSpec) {
    kx::enterRecentFile(cmbFileSpec, FileSpec);
}

void CommandLogTools::cmbFileSpec_Click() { LoadLogFile(cmbFileSpec->currentText()); }

} // namespace kxgui
