#pragma once
// The menu items a master panel offers for its command list: File and Edit,
// and the GUI mode that shows or hides the sequencer's controls.
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace kx {

class CommandListModel;

struct CommandListMenuText {
    QString prefix;  // the items' names start with it: prefix + "Load", "Save", "SaveTx", "Print", "Exit"
    QString load;    // captions of the two items whose wording differs between panels
    QString save;
};

// Appends Load, Save, Save Tx, Print and Exit (with separators between the
// groups) to file and Copy ("mnuEdit_Copy") to edit. Each item calls the
// list's command of the same name; Exit hides the panel, then calls exit. The panel is the
// connections' context.
void addCommandListMenus(QWidget *panel, QMenu *file, QMenu *edit, CommandListModel *list,
                         const CommandListMenuText &text, std::function<void()> exit);

struct GuiModeMenu {
    QAction *easy = nullptr;
    QAction *pro = nullptr;
};

// Appends the checkable items "Easy" and "Pro" (named prefix + "Easy" / "Pro"),
// Easy checked; choosing one calls setMode(pro), which sets the marks.
GuiModeMenu addGuiModeMenu(QWidget *panel, QMenu *mode, const QString &prefix, std::function<void(bool)> setMode);

} // namespace kx
