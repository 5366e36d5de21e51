/*
 * Fills a panel's menus with named actions that call the command list or a callback handed in by
 * the caller.
 */
#include "buses/cmdlist/CommandListMenus.h"

#include "buses/cmdlist/CommandListModel.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace kx {

void addCommandListMenus(QWidget *panel, QMenu *file, QMenu *edit, CommandListModel *list,
                         const CommandListMenuText &text, std::function<void()> exit) {
    // The slot parameter is generic because each lambda passed in has a type of its own.
    const auto add = [panel](QMenu *menu, const QString &caption, const QString &name, auto slot) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, panel, slot);
    };
    add(file, text.load, text.prefix + QStringLiteral("Load"), [list] { list->loadCommand(); });
    file->addSeparator();
    add(file, text.save, text.prefix + QStringLiteral("Save"), [list] { list->saveCommand(); });
    add(file, QStringLiteral("Save Commands (Tx only)"), text.prefix + QStringLiteral("SaveTx"),
        [list] { list->saveTxCommand(); });
    file->addSeparator();
    add(file, QStringLiteral("Print"), text.prefix + QStringLiteral("Print"), [list] { list->print(); });
    file->addSeparator();
    // The callback is moved into the connection, and the panel is already hidden when it runs.
    add(file, QStringLiteral("Exit"), text.prefix + QStringLiteral("Exit"), [panel, exit = std::move(exit)] {
        panel->hide();
        exit();
    });
    add(edit, QStringLiteral("Copy"), QStringLiteral("mnuEdit_Copy"), [list] { list->copySelection(); });
}

// The two actions share no exclusive group: a click flips only the clicked item's own mark, even
// switching off one that was on. That is why setMode has to set both marks after each choice.
GuiModeMenu addGuiModeMenu(QWidget *panel, QMenu *mode, const QString &prefix, std::function<void(bool)> setMode) {
    GuiModeMenu m{mode->addAction(QStringLiteral("Easy")), mode->addAction(QStringLiteral("Pro"))};
    m.easy->setObjectName(prefix + QStringLiteral("Easy"));
    m.pro->setObjectName(prefix + QStringLiteral("Pro"));
    m.easy->setCheckable(true);
    m.pro->setCheckable(true);
    // Setting the mark by code does not emit triggered, so setMode is not called here.
    m.easy->setChecked(true);
    QObject::connect(m.easy, &QAction::triggered, panel, [setMode] { setMode(false); });
    QObject::connect(m.pro, &QAction::triggered, panel, [setMode] { setMode(true); });
    return m;
}

} // namespace kx
