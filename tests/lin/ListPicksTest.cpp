// What users have of the LIN master panel's lists: a click on an entry of the
// open drop-down and the arrow keys load the recent file picked into the
// command list; "Bytes to send" shows the frame picked, which "Data transfer"
// sends, and Enter keeps a typed frame in its history.
#include "LinTestSupport.h"
#include "kxUserHand.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace hand = kx::test::hand;

namespace {

class LinListPicks : public LinSlaveTest {
protected:
    void SetUp() override {
        startOnSlave();
        panel().mnuMode_Pro->trigger();
        panel().show();
        panel().txtFrameTimeout->setText(QString::number(kRoomyFrameTimeoutMs));
        panel().chk7DRequests->setChecked(false);
    }
    bool listHas(const QString &part) {
        for (const QString &l : panel().commandList().lines())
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

TEST_F(LinListPicks, ARecentFilePickedLoads) {
    frmLIN &p = panel();
    ASSERT_TRUE(hand::activate(&p));
    QStringList paths;
    for (const char *name : {"first", "second"}) {
        paths << tempPath(QStringLiteral("%1.lin").arg(QLatin1String(name)));
        p.commandList().clear();
        // Each file with a frame of its own.
        p.commandList().addToLog(QStringLiteral("T<:000001:3C %1:0 '").arg(QLatin1String(name) == "first" ? "0A" : "0B"));
        prompter.answerFile(paths.last());
        p.findChild<QAction *>(QStringLiteral("mnuLiN_Save"))->trigger();
    }
    ASSERT_EQ(p.cmbFileSpec->count(), 2);
    const Way ways[] = {
        {"a click on the first entry", [&] { hand::pickWithMouse(p.cmbFileSpec, 0); }, 0},
        {"a click on the second entry", [&] { hand::pickWithMouse(p.cmbFileSpec, 1); }, 1},
        {"the up arrow from the second", [&] { hand::pickWithArrow(p.cmbFileSpec, Qt::Key_Up); }, 0},
        {"the down arrow from the first", [&] { hand::pickWithArrow(p.cmbFileSpec, Qt::Key_Down); }, 1},
    };
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        p.commandList().clear();
        w.act();
        EXPECT_TRUE(listHas(w.entry == 0 ? QStringLiteral("3C 0A") : QStringLiteral("3C 0B")))
            << p.commandList().lines().join('\n').toStdString();
        EXPECT_EQ(p.cmbFileSpec->currentText(), paths[w.entry]);
    }
}

TEST_F(LinListPicks, AFramePickedOrEnteredIsSent) {
    frmLIN &p = panel();
    ASSERT_TRUE(hand::activate(&p));
    for (const char *frame : {"3C 01 02", "3C 03 04"})
        p.cmbPatternToSend->addItem(QLatin1String(frame));
    const struct {
        const char *what;
        std::function<void()> act;
        const char *frame;
    } ways[] = {
        {"a click on an entry", [&] { hand::pickWithMouse(p.cmbPatternToSend, p.cmbPatternToSend->findText("3C 01 02")); },
         "3C 01 02"},
        {"the down arrow", [&] { hand::pickWithArrow(p.cmbPatternToSend, Qt::Key_Down); }, "3C 03 04"},
        {"a frame typed and Enter", [&] { hand::typeEnter(p.cmbPatternToSend, "3C 05 06"); }, "3C 05 06"},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.what);
        w.act();
        EXPECT_EQ(p.cmbPatternToSend->currentText(), QLatin1String(w.frame));
        EXPECT_GE(p.cmbPatternToSend->findText(QLatin1String(w.frame)), 0);
        p.commandList().clear();
        prompter.clear();
        hand::click(p.cmdLIN);
        idle(50);
        const QStringList sent = p.commandList().lines().filter(QStringLiteral("T<:"));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent.first().contains(QLatin1String(w.frame))) << sent.first().toStdString();
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList());
    }
}
