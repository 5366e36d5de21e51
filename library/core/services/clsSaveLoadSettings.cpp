#include "clsSaveLoadSettings.h"

#include "core/services/GlobalLogEntry.h"
#include "core/services/kxGlobals.h"
#include "core/services/kxSettingsIO.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxTextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString kExt = QStringLiteral(".kxC");

// Characters that no file name can hold, on any of the bench PCs' systems; the
// dialog refuses a proposal holding one of them.
bool holdsBadFileNameChar(const QString &name) {
    for (const QChar c : name)
        if (c.unicode() < 32 || QStringLiteral("/\\:\"<>|").contains(c))
            return true;
    return false;
}

// Default files whose last load ended in an error: a file from a newer
// version, one edited by hand. They are known by path, whichever settings
// object of the window loads and saves them.
QSet<QString> &unloadedDefaults() {
    static QSet<QString> paths;
    return paths;
}
QString fileKey(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

// Where the bytes of a default file that did not load are kept: beside it,
// under a name that says so and that no window loads by itself. An earlier
// copy of other bytes is never replaced; one of the same bytes is used again.
bool keepUnloaded(const QString &path, QString *kept, QString *error) {
    kept->clear();
    QByteArray bytes;
    const kx::TextFileResult read = kx::readFileBytes(path, &bytes);
    if (!read.ok) {
        // Gone since, or no file the save would replace either: nothing to keep.
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 ? errno == ENOENT : !S_ISREG(st.st_mode))
            return true;
        *error = read.error;
        return false;
    }
    QString base = path;
    if (base.endsWith(kExt, Qt::CaseInsensitive))
        base.chop(kExt.size());
    for (int n = 1; n <= 1000; ++n) {
        const QString candidate =
            base + QStringLiteral(".not-loaded") + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + kExt;
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) {
            QByteArray existing;
            if (kx::readFileBytes(candidate, &existing).ok && existing == bytes) {
                *kept = candidate;
                return true;
            }
            continue;
        }
        const kx::TextFileResult written = kx::writeFileAtomic(candidate, bytes);
        if (!written.ok) {
            *error = written.error;
            return false;
        }
        *kept = candidate;
        return true;
    }
    *error = QStringLiteral("No free name beside the file");
    return false;
}

} // namespace

clsSaveLoadSettings::clsSaveLoadSettings(QObject *parent) : QObject(parent) {}
clsSaveLoadSettings::~clsSaveLoadSettings() = default;

void clsSaveLoadSettings::Init(QWidget *Frm, QObject *, QObject *) {
    m_appFolder = kxGlobals::GetDataFolder();
    m_form = Frm;
    if (!Frm) {
        kx::prompter().msgBox(QStringLiteral("Error occured!"), kx::vbOKOnly, QStringLiteral("kxLib"));
        kx::prompter().msgBox(QStringLiteral("%1:%2").arg(kx::errObjectNotSet).arg(
                                  kx::Error::runtimeDescription(kx::errObjectNotSet)),
                              kx::vbOKOnly, QStringLiteral("clsSaveLoadSettings.Init"));
        return;
    }
    const QString name = Frm->objectName();
    m_dlgFilter = QStringLiteral("kxLib current Form settings file (") + name + QStringLiteral("_*") + kExt
                  + QStringLiteral(")|") + name + QStringLiteral("_*") + kExt + QStringLiteral("|")
                  + QStringLiteral("All kxLib settings files (*") + kExt + QStringLiteral(")|*") + kExt
                  + QStringLiteral("|") + QStringLiteral("Text files (*.txt)|*.txt|")
                  + QStringLiteral("All files (*.*)|*.*");
    m_dlgFileName = name + QLatin1Char('_') + Frm->windowTitle();
}

QString clsSaveLoadSettings::DefaultFileSpec() const {
    const QString name = m_form ? m_form->objectName() : QString();
    return QDir(m_appFolder).filePath(QLatin1Char('.') + name + QStringLiteral("_default") + kExt);
}

QString clsSaveLoadSettings::showFileDialog(bool save, bool *cancelled) {
    // A proposal the dialog would refuse becomes "<name>_*" and the dialog opens with it.
    if (holdsBadFileNameChar(m_dlgFileName))
        m_dlgFileName = (m_form ? m_form->objectName() : QString()) + QStringLiteral("_*");
    kx::FileDialogRequest req;
    req.save = save;
    req.title = save ? QStringLiteral("Save Form Settings to a file") : QStringLiteral("Load Form Settings from a file");
    req.initialDir = m_appFolder;
    req.fileName = m_dlgFileName;
    req.filter = m_dlgFilter;
    req.overwritePrompt = false;  // SaveForm asks itself, after fixing the name
    req.fileMustExist = !save;
    const QString path = kx::prompter().fileDialog(req);
    *cancelled = path.isEmpty();
    if (!path.isEmpty())
        m_dlgFileName = path;  // the next dialog proposes the file chosen last
    return path;
}

void clsSaveLoadSettings::SaveForm2(const QString &) {}
void clsSaveLoadSettings::LoadForm2(const QString &) {}

void clsSaveLoadSettings::SaveForm(const QVariantList &Items) {
    if (!m_form)
        return;
    bool cancelled = false;
    QString path = showFileDialog(true, &cancelled);
    if (cancelled) {
        kx::prompter().msgBox(QStringLiteral("%1:%2").arg(kx::errDialogCancel).arg(kx::Error::runtimeDescription(kx::errDialogCancel)), kx::vbOKOnly,
                              QStringLiteral("clsSaveLoadSettings.SaveForm"));
        return;
    }
    const QString prefix = m_form->objectName() + QLatin1Char('_');
    if (!path.contains(prefix, Qt::CaseInsensitive)) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        path.insert(slash + 1, prefix);
    }
    if (!path.endsWith(kExt, Qt::CaseInsensitive))
        path += kExt;
    if (kxGlobals::FileExists(path)) {
        const int answer = kx::prompter().msgBox(QStringLiteral("File exists. Overwrite?\r\n") + path,
                                                 kx::vbYesNo | kx::vbQuestion, QStringLiteral("kxLib Save Settings"));
        if (answer != kx::vbYes)
            return;
    }
    m_form->setCursor(Qt::BusyCursor);
    const qint16 n = SaveItems(path, Items.isEmpty() ? QVariant() : QVariant(Items));
    m_form->setCursor(Qt::ArrowCursor);
    if (n > 0)
        kx::prompter().msgBox(QStringLiteral("ERROR (%1) \r\n").arg(n) + m_lastError, kx::vbOKOnly | kx::vbCritical,
                              QStringLiteral("kxLib Save Settings"));
}

void clsSaveLoadSettings::LoadForm(bool RestoreWindowPosition) {
    if (!m_form)
        return;
    bool cancelled = false;
    const QString path = showFileDialog(false, &cancelled);
    m_form->setCursor(Qt::BusyCursor);
    if (!cancelled)
        LoadItems(path, RestoreWindowPosition);  // the reader's own log lines are the report
    m_form->setCursor(Qt::ArrowCursor);
}

void clsSaveLoadSettings::DefaultSaveForm() {
    if (!m_form)
        return;
    // The window stays under its parent while saving: a control's Visible is read
    // from its own setting, so the window need not be shown to save it truly.
    const QString path = DefaultFileSpec();
    if (unloadedDefaults().contains(fileKey(path))) {
        // What the user had in a file this program could not read is not
        // written over with the defaults: it is kept first, or nothing is saved.
        QString kept, error;
        if (!keepUnloaded(path, &kept, &error)) {
            GlobalLogEntry(QStringLiteral("Default Save Settings: ERROR (%1) - File not saved! (%2 did not load and "
                                          "could not be kept: %3)")
                               .arg(kx::errPathFileAccess)
                               .arg(path, error));
            m_form->hide();
            return;
        }
        if (!kept.isEmpty())
            GlobalLogEntry(QStringLiteral("Default Save Settings: ") + path +
                           QStringLiteral(" did not load; what it held is kept in ") + kept);
    }
    const qint16 n = SaveItems(path);
    if (n > 0)
        GlobalLogEntry(QStringLiteral("Default Save Settings: ERROR (%1) - File not saved!").arg(n));
    else
        unloadedDefaults().remove(fileKey(path));
    m_form->hide();
}

void clsSaveLoadSettings::DefaultLoadForm() {
    const QString path = DefaultFileSpec();
    const qint16 n = LoadItems(path, false);
    if (n > 0)
        GlobalLogEntry(QStringLiteral("Default Load Settings: ERROR (%1) - File not loaded!").arg(n));
    // A missing file is a first start, no failure.
    if (n > 0 && n != kx::errFileNotFound)
        unloadedDefaults().insert(fileKey(path));
    else
        unloadedDefaults().remove(fileKey(path));
}

qint16 clsSaveLoadSettings::SaveItems(const QString &FilePath, const QVariant &Items, const QString &) {
    return kxSettingsIO::save(*this, FilePath, Items);
}

qint16 clsSaveLoadSettings::LoadItems(const QString &FilePath, bool RestoreWPos, const QString &) {
    return kxSettingsIO::load(*this, FilePath, RestoreWPos);
}
