/*
 * Builds an I2C and a LIN panel and checks their menu actions from outside, finding them by object
 * name alone. A table pairs each panel with the names and captions it must offer. A second pass
 * triggers Pro and then Exit on both panels and watches the check marks, the visibility and the
 * UnloadRequest signal.
 */
#include "kxTestFixture.h"

#include "buses/i2c/frmI2C.h"
#include "buses/lin/frmLIN.h"

#include <QAction>
#include <QSignalSpy>

// Settings files and callers find the menu items by name, so both master
// panels keep their own names around the one builder.
class CommandListMenusTest : public kx::test::KxTest {};

TEST_F(CommandListMenusTest, BothPanelsKeepTheirItemNamesAndCaptions) {
    frmI2C i2c;
    frmLIN lin;
    struct Item {
        const char *name;
        const char *caption;
    };
    struct Case {
        QWidget *panel;
        std::vector<Item> items;
    } cases[] = {
        {&i2c,
         {{"mnuI2C_Load", "Load log or command file"}, {"mnuI2C_Save", "Save log"},
          {"mnuI2C_SaveTx", "Save Commands (Tx only)"}, {"mnuI2C_Print", "Print"}, {"mnuI2C_Exit", "Exit"},
          {"mnuEdit_Copy", "Copy"}, {"mnuGUI_Easy", "Easy"}, {"mnuGUI_Pro", "Pro"}}},
        {&lin,
         {{"mnuLiN_Load", "Load command or log file"}, {"mnuLiN_Save", "Save Log"},
          {"mnuLiN_SaveTx", "Save Commands (Tx only)"}, {"mnuLiN_Print", "Print"}, {"mnuLiN_Exit", "Exit"},
          {"mnuEdit_Copy", "Copy"}, {"mnuMode_Easy", "Easy"}, {"mnuMode_Pro", "Pro"}}},
    };
    for (const Case &c : cases) {
        for (const Item &item : c.items) {
            auto *a = c.panel->findChild<QAction *>(QString::fromLatin1(item.name));
            // findChild returns null when no child has the name, so this must stop the test before
            // the text is read.
            ASSERT_NE(a, nullptr) << item.name;
            EXPECT_EQ(a->text(), QString::fromLatin1(item.caption)) << item.name;
        }
    }
    // Exit hides the panel and asks its owner to unload it; Pro and Easy swap the marks.
    for (auto [panel, exitName, proName, easyName] :
         {std::tuple<QWidget *, const char *, const char *, const char *>{&i2c, "mnuI2C_Exit", "mnuGUI_Pro", "mnuGUI_Easy"},
          {&lin, "mnuLiN_Exit", "mnuMode_Pro", "mnuMode_Easy"}}) {
        auto *pro = panel->findChild<QAction *>(proName);
        auto *easy = panel->findChild<QAction *>(easyName);
        EXPECT_TRUE(easy->isChecked() && !pro->isChecked()) << proName;
        pro->trigger();
        EXPECT_TRUE(pro->isChecked() && !easy->isChecked()) << proName;
        // A panel that was never shown is already invisible, so without this the check after Exit
        // would pass even if Exit hid nothing.
        panel->show();
        // The loop holds plain QWidget pointers, which declare no UnloadRequest, so the spy
        // connects by signature string at run time.
        QSignalSpy unload(panel, SIGNAL(UnloadRequest()));
        panel->findChild<QAction *>(exitName)->trigger();
        EXPECT_FALSE(panel->isVisible()) << exitName;
        EXPECT_EQ(unload.count(), 1) << exitName;
    }
}
