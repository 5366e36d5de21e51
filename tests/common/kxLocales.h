#pragma once
// The locales a number meets on its way between text and value: the C locale
// and two that write a decimal comma, one grouping digits with "." (German),
// one with a blank (French). A test runs its table under each, as the user's
// locale (QLocale's default) and, where the machine has it, as the C
// library's number locale too (strtod, printf).
#include <QList>
#include <QLocale>
#include <clocale>
#include <string>

namespace kx::test {

inline QList<QLocale> numberLocales() {
    return {QLocale::c(), QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)};
}

// The user's locale for the life of the object.
class UserLocale {
public:
    explicit UserLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~UserLocale() { QLocale::setDefault(m_saved); }
    UserLocale(const UserLocale &) = delete;
    UserLocale &operator=(const UserLocale &) = delete;

private:
    QLocale m_saved;
};

// The C library's number locale for the life of the object, when the machine
// has that locale (active() tells).
class CLibraryNumbers {
public:
    explicit CLibraryNumbers(const char *name) : m_saved(std::setlocale(LC_NUMERIC, nullptr)) {
        m_active = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~CLibraryNumbers() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
    CLibraryNumbers(const CLibraryNumbers &) = delete;
    CLibraryNumbers &operator=(const CLibraryNumbers &) = delete;
    bool active() const { return m_active; }

private:
    std::string m_saved;
    bool m_active = false;
};

// The C library locales a table runs under: the process's own, and a comma
// locale where the machine has one.
inline QList<const char *> cLibraryNumberLocales() { return {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}; }

// Runs fn(where) under every user locale and every C library number locale
// the machine has; where names the two ("de_DE/C").
template <typename F>
void inEveryLocale(const F &fn) {
    for (const char *cLibrary : cLibraryNumberLocales()) {
        const CLibraryNumbers numbers(cLibrary);
        if (!numbers.active())
            continue;
        for (const QLocale &user : numberLocales()) {
            const UserLocale set(user);
            fn(user.name().toStdString() + '/' + cLibrary);
        }
    }
}

} // namespace kx::test
