// One QApplication for all tests of a binary, on the offscreen platform, with
// settings and data folders redirected to test locations and a temporary
// application folder.
#include "core/kxGlobals.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kxtests"));
    // Default files of tests outside the common fixture stay out of the source tree.
    QTemporaryDir appFolder;
    kxGlobals::SetAppPath(appFolder.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
