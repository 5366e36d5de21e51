#pragma once
// The I2C master's panel in Pro mode, shown, with the controls a user works.
#include "I2CTestSupport.h"
#include "QtPrinters.h"
#include "kxUserHand.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/i2c/frmI2C.h"
#include "kxControls.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kx::test {

class I2CPanelUserTest : public I2CMasterTest {
protected:
    void SetUp() override {
        I2CMasterTest::SetUp();
        ctl<QAction>("mnuGUI_Pro")->trigger();
        panel()->show();
    }
    frmI2C *panel() const { return static_cast<frmI2C *>(master->F()); }
    template <typename T>
    T *ctl(const char *name, int index = -1) const {
        QObject *o = index < 0 ? panel()->findChild<QObject *>(QLatin1String(name))
                               : kx::ctrlArrayElement(panel(), QLatin1String(name), index);
        return qobject_cast<T *>(o);
    }
    QComboBox *recent() const { return ctl<QComboBox>("cmbFileSpec"); }
    QComboBox *frameBox() const { return ctl<QComboBox>("cmbPatternToSend"); }
    QPushButton *dataTransfer() const { return ctl<QPushButton>("cmdI2C", 8); }
    QStringList listLines() const { return panel()->commandList()->lines(); }
    static bool red(QWidget *w) { return w->palette().color(QPalette::Text) == QColor(0xFF0000); }

    // Two files saved from the File menu, each with a line of its own ("line
    // of the first file", "... second ..."): the list shows the last path while
    // its selected entry is the first.
    QStringList saveTwoFiles() {
        QStringList paths;
        for (const char *name : {"first", "second"}) {
            paths << tempPath(QStringLiteral("%1.log").arg(QLatin1String(name)));
            panel()->commandList()->clearList();
            panel()->commandList()->addToLog(
                QStringLiteral("T<:000001:C0 20 55:0 'line of the %1 file").arg(QLatin1String(name)));
            prompter.answerFile(paths.last());
            ctl<QAction>("mnuI2C_Save")->trigger();
            EXPECT_TRUE(QFile::exists(paths.last()));
        }
        return paths;
    }
};

} // namespace kx::test
