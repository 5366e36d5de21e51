#pragma once
// Loading an outside GPIB library by file name and resolving its entry points,
// with the error numbers the core's fallback chain expects: 53 when the library
// is not there, 48 when it is there but cannot be loaded or lacks an entry point.
#include <QLibrary>
#include <QString>
#include <memory>

namespace kx::gpib {

class LibraryLoader {
public:
    // Loads the library or raises 53 / 48.
    explicit LibraryLoader(const QString &fileName);

    // The entry point, or nullptr when the library lacks it.
    template <typename Fn>
    Fn optional(const char *symbol) {
        return reinterpret_cast<Fn>(m_lib->resolve(symbol));
    }
    // The entry point; error 48 when the library lacks it.
    template <typename Fn>
    Fn required(const char *symbol) {
        if (Fn f = optional<Fn>(symbol))
            return f;
        missingSymbol(symbol);
    }

private:
    [[noreturn]] void missingSymbol(const char *symbol) const;

    QString m_fileName;
    // Never unloaded: a call still running on the GPIB thread may use it.
    std::unique_ptr<QLibrary> m_lib;
};

} // namespace kx::gpib
