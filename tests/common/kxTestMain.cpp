// One QApplication for all tests of a binary, on the offscreen platform, with
// settings and data folders redirected to test locations, a temporary
// application folder and a screen larger than any form.
#include "core/services/kxGlobals.h"
#include "kxScreen.h"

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
    // The offscreen platform's own screen is 800x600, which would cap the
    // designed sizes most tests check; the screen-fit tests pretend their own.
    kx::setScreenArea(QRect(0, 0, 3840, 2400));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
