#pragma once
// The base fixture of the tests: a scripted prompter for every test (no dialog
// can block), a temporary folder, and an optional virtual clock.
#include "ScriptedPrompter.h"
#include "VirtualClock.h"
#include "kxError.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

// The number of the kx::Error that fn raises, 0 when it raises none.
inline long errorOf(const std::function<void()> &fn, QString *description = nullptr) {
    try {
        fn();
    } catch (const Error &e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

class KxTest : public ::testing::Test {
protected:
    sim::ScriptedPrompter prompter;
    QTemporaryDir tempDir;
    std::unique_ptr<sim::VirtualClock> vclock;

    void useVirtualClock() { vclock = std::make_unique<sim::VirtualClock>(); }
    QString tempPath(const QString &name) const { return tempDir.filePath(name); }
    static void processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
};

} // namespace kx::test
