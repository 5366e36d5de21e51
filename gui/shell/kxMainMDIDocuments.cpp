// The Documents and Help menus: the kit's documents below the program's
// folder, opened by the desktop, and the about box.
#include "frmAbout.h"
#include "kxDesktop.h"
#include "kxMainMDI.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kxgui {
namespace {

// Entry i serves datasheet item i + 1, so the order must match the captions in buildMenus. The
// click handler checks the range with a literal 5, which has to change together with this table.
const char *const kDatasheets[] = {
    "Datasheets/*51801_DS*.pdf", "Datasheets/*51802_DS*.pdf", "Datasheets/*51803_DS*.pdf",
    "Datasheets/*51804_DS*.pdf", "Datasheets/*QRB90417_Rev0_14*.pdf",
};

// Serves items 11 to 13 in this order. The slash at the end of an entry makes findDocument look
// for a folder instead of a file.
const char *const kDocuments[] = {"HexConvertStallUVd.xls", "Application_Notes/", "Presentations/"};

// mnuHelp(1) to (7); 2 is a separator.
const char *const kHelp[] = {
    "*GUI_Manual*.pdf",
    nullptr,
    "Presentations/ZEPH-5180x_EvalKit_GUI_Basics_D20070315.mht",
    "Presentations/ZEPH-5180x_EvalKit_LIN_Set_Up_D20070315.mht",
    "Presentations/ZEPH-5180x_EvalKit_I2C_Set_Up_D20070315.mht",
    "Presentations/ZEPH-5180x_EvalKit_GUI_LIN_D20070315.mht",
    "Presentations/ZEPH-5180x_EvalKit_GUI_I2C_D20070315.mht",
};

// The path below root that the document names: a "*" in the file name takes
// the first match in name order (case ignored); empty when nothing matches.
QString findDocument(const QString &root, const QString &document) {
    // QDir::filePath returns an absolute document path unchanged, so root counts only for relative
    // ones.
    const QString path = QDir(root).filePath(document);
    if (document.endsWith(QLatin1Char('/')))
        return QFileInfo(path).isDir() ? path : QString();
    const QFileInfo info(path);
    // Only the last path component is searched for "*"; one in a folder name is taken literally.
    if (!info.fileName().contains(QLatin1Char('*')))
        return info.exists() ? path : QString();
    QDir dir = info.dir();
    dir.setNameFilters({info.fileName()});
    // Folders and unreadable files that fit the pattern are skipped, so the first match is a file
    // that can be read.
    dir.setFilter(QDir::Files | QDir::Readable);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    const QStringList matches = dir.entryList();
    return matches.isEmpty() ? QString() : dir.filePath(matches.first());
}

} // namespace

void kxMainMDI::OpenDocument(const QString &document) {
    const QString root =
        m_setup.documentFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_setup.documentFolder;
    const QString found = findDocument(root, document);
    if (found.isEmpty()) {
        kx::prompter().msgBox(QStringLiteral("Document not found:\r\n") +
                                  QDir::toNativeSeparators(QDir(root).filePath(document)),
                              kx::vbOKOnly, kTitle);
        return;
    }
    // The path is made absolute first because a relative document folder would not give a usable
    // file URL.
    if (!desktop().openUrl(QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(found).absoluteFilePath()))))
        kx::prompter().msgBox(QStringLiteral("No program could open the document:\r\n") +
                                  QDir::toNativeSeparators(found),
                              kx::vbOKOnly, kTitle);
}

void kxMainMDI::mnuZEPH_Datasheets_Click(int Index) {
    if (Index >= 1 && Index <= 5)
        OpenDocument(QLatin1String(kDatasheets[Index - 1]));
}

void kxMainMDI::mnuZEPH_Click(int Index) {
    if (Index >= 11 && Index <= 13)
        OpenDocument(QLatin1String(kDocuments[Index - 11]));
}

void kxMainMDI::mnuHelp_Click(int Index) {
    // Item 2 has a null entry and item 8 has no branch, so both separators do nothing even if
    // called directly.
    if (Index >= 1 && Index <= 7 && kHelp[Index - 1]) {
        OpenDocument(QLatin1String(kHelp[Index - 1]));
    } else if (Index == 9) {
        // The QPointer turns null when the box is deleted; until then the same box is reused.
        if (!m_about)
            m_about = new frmAbout(strVersion, strVersionDescription, this);
        kx::bringToFront(m_about);
        placeChild(m_about);
    }
}

} // namespace kxgui
