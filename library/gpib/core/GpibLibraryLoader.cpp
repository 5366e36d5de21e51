#include "gpib/core/GpibLibraryLoader.h"

#include "kxError.h"

#include <QFileInfo>
#include <locale.h>

namespace kx::gpib {

LibraryLoader::LibraryLoader(const QString &fileName)
    : m_fileName(fileName), m_lib(std::make_unique<QLibrary>(fileName)) {
    // The loader's message is told below by its words, which the user's
    // language would change: this thread reads it in the C locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t before = uselocale(cLocale);
    const bool loaded = m_lib->load();
    const QString why = loaded ? QString() : m_lib->errorString();
    uselocale(before);
    if (loaded)
        return;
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
