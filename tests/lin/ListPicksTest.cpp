// What users have of the LIN master panel's lists: a click on an entry of the
// open drop-down and the arrow keys load the recent file picked into the
// command list; "Bytes to send" shows the frame picked, which "Data transfer"
// sends, and Enter keeps a typed frame in its history.
#include "LinPanelUser.h"

#include <functional>

namespace hand = kx::test::hand;

namespace {

using LinListPicks = LinPanelUserTest;

using hand::Way;

} // namespace

TEST_F(LinListPicks, ARecentFilePickedLoads) {
    frmLIN &p = panel();
    ASSERT_TRUE(hand::activate(&p));
    const QStringList paths = saveTwoFiles();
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
        EXPECT_FALSE(p.commandList().lines().filter(w.value == 0 ? QStringLiteral("3C 0A") : QStringLiteral("3C 0B")).isEmpty())
            << p.commandList().lines().join('\n').toStdString();
        EXPECT_EQ(p.cmbFileSpec->currentText(), paths[w.value]);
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
