#pragma once
// The base fixture of the tests: a scripted prompter for every test (no dialog
// can block), a temporary folder, and an optional virtual clock.
#include "ScriptedPrompter.h"
#include "VirtualClock.h"
#include "core/services/kxGlobals.h"
#include "kxError.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>

namespace kx::test {

// The number of the kx::Error that fn raises, 0 when it raises none; its
// description and source too when asked for.
inline long errorOf(const std::function<void()> &fn, QString *description = nullptr, QString *source = nullptr) {
    try {
        fn();
    } catch (const Error &e) {
        if (description)
            *description = e.description();
        if (source)
            *source = e.source();
        return e.number();
    }
    return 0;
}

// The bytes of a table of small numbers, e.g. bytes({0x55, 0x3C}).
inline QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

class KxTest : public ::testing::Test {
protected:
    // Every test keeps the library's default files in its temporary folder.
    KxTest() : m_appPathBefore(kxGlobals::GetAppPath()) { kxGlobals::SetAppPath(tempDir.path()); }
    ~KxTest() override { kxGlobals::SetAppPath(m_appPathBefore); }

    sim::ScriptedPrompter prompter;
    QTemporaryDir tempDir;
    std::unique_ptr<sim::VirtualClock> vclock;

    void useVirtualClock() { vclock = std::make_unique<sim::VirtualClock>(); }
    QString tempPath(const QString &name) const { return tempDir.filePath(name); }
    static void processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

private:
    QString m_appPathBefore;
};

} // namespace kx::test
