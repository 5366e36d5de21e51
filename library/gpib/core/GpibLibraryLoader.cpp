#include "gpib/core/GpibLibraryLoader.h"

#include "kxError.h"

#include <QFileInfo>

namespace kx::gpib {

LibraryLoader::LibraryLoader(const QString &fileName)
    : m_fileName(fileName), m_lib(std::make_unique<QLibrary>(fileName)) {
    if (m_lib->load())
        return;
    const QString why = m_lib->errorString();
    // The loader says "<name>: cannot open shared object file: No such file or
    // directory" when the library itself is missing; a missing dependency names
    // the dependency instead.
    const QString name = QFileInfo(fileName).fileName();
    if (why.contains(name + QStringLiteral(": cannot open shared object file: No such file")))
        throw Error(errFileNotFound, QStringLiteral("File not found: ") + fileName, QStringLiteral("GPIB"));
    throw Error(errDllLoad, QStringLiteral("Error in loading DLL ") + fileName + QStringLiteral(" (") + why + ')',
                QStringLiteral("GPIB"));
}

void LibraryLoader::missingSymbol(const char *symbol) const {
    throw Error(errDllLoad,
                QStringLiteral("Error in loading DLL ") + m_fileName + QStringLiteral(" (no entry point ")
                    + QLatin1String(symbol) + ')',
                QStringLiteral("GPIB"));
}

} // namespace kx::gpib
