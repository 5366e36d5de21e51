#pragma once
// The base fixture of the tests: a scripted prompter for every test (no dialog
// can block), a temporary folder, and an optional virtual clock.
#include "ScriptedPrompter.h"
#include "VirtualClock.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kx::test {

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
