// What users have of the I2C master panel's lists: a click on an entry of the
// open drop-down, the arrow keys and Enter. The recent-files list loads the
// file picked into the command list; "Bytes to send" shows the frame picked,
// which "Data transfer" sends.
#include "I2CTestSupport.h"
#include "kxUserHand.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/i2c/frmI2C.h"
#include "kxControls.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

using namespace kx::test;

namespace {

class I2CListPicks : public I2CMasterTest {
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
    bool listHas(const QString &part) const {
        for (const QString &l : panel()->commandList()->lines())
            if (l.contains(part))
                return true;
        return false;
    }
};

struct Way {
    const char *what;
    std::function<void()> act;
    int entry;
};

} // namespace

TEST_F(I2CListPicks, ARecentFilePickedOrEnteredLoads) {
    ASSERT_TRUE(hand::activate(panel()));
    QStringList paths;
    for (const char *name : {"first", "second"}) {
        paths << tempPath(QStringLiteral("%1.log").arg(QLatin1String(name)));
        panel()->commandList()->clearList();
        panel()->commandList()->addToLog(QStringLiteral("T<:000001:C0 20 55:0 'line of the %1 file").arg(QLatin1String(name)));
        prompter.answerFile(paths.last());
        ctl<QAction>("mnuI2C_Save")->trigger();
    }
    ASSERT_EQ(recent()->count(), 2);
    const Way ways[] = {
        {"a click on the second entry", [&] { hand::pickWithMouse(recent(), 1); }, 1},
        {"a click on the first entry", [&] { hand::pickWithMouse(recent(), 0); }, 0},
        {"the down arrow from the first", [&] {
             recent()->setCurrentIndex(0);
             hand::pickWithArrow(recent(), Qt::Key_Down);
         }, 1},
        {"the up arrow from the second", [&] {
             recent()->setCurrentIndex(1);
             hand::pickWithArrow(recent(), Qt::Key_Up);
         }, 0},
        {"the first path and Enter", [&] {
             recent()->setCurrentIndex(1);
             hand::typeEnter(recent(), paths[0]);
         }, 0},
        {"the second path in capitals and Enter", [&] {
             recent()->setCurrentIndex(0);
             hand::typeEnter(recent(), paths[1].toUpper());
         }, 1},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        panel()->commandList()->clearList();
        w.act();
        EXPECT_TRUE(listHas(QStringLiteral("line of the %1 file").arg(w.entry == 0 ? "first" : "second")))
            << panel()->commandList()->lines().join('\n').toStdString();
        EXPECT_EQ(recent()->currentText(), paths[w.entry]);
    }
}

TEST_F(I2CListPicks, AFramePickedFromTheHistoryIsSent) {
    ASSERT_TRUE(hand::activate(panel()));
    for (const char *frame : {"C0 81", "C0 82", "C0 83"})
        frameBox()->addItem(QLatin1String(frame));
    ctl<QLineEdit>("txtBytesToRead")->setText(QStringLiteral("1"));
    const Way ways[] = {
        {"a click on the second entry", [&] { hand::pickWithMouse(frameBox(), 1); }, 1},
        {"the down arrow", [&] { hand::pickWithArrow(frameBox(), Qt::Key_Down); }, 2},
        {"the up arrow", [&] { hand::pickWithArrow(frameBox(), Qt::Key_Up); }, 1},
        {"a click on the first entry", [&] { hand::pickWithMouse(frameBox(), 0); }, 0},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        w.act();
        EXPECT_EQ(frameBox()->currentText(), frameBox()->itemText(w.entry));
        log.clear();
        hand::click(ctl<QPushButton>("cmdI2C", 8));
        EXPECT_EQ(logWithTag("T<:"), QStringList({QStringLiteral("T<:000000:%1:1 '").arg(frameBox()->itemText(w.entry))}));
    }
}
