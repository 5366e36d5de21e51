/*
 * Turns clicks in the sequencer area into calls on the command list and builds the sequencer that
 * replays it. The panel is the context of the connections and the parent of the sequencer, so both
 * end with it.
 */
#include "buses/cmdlist/CommandListControls.h"

#include "RunHaltCtrl.h"
#include "kxCtrlProps.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/cmdlist/CommandListSequencer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace kx {

CommandListSequencer *connectCommandListControls(QWidget *panel, CommandListModel *list, SequencerMaster *master,
                                                 const CommandListControls &c) {
    QObject::connect(c.bin, &QAbstractButton::clicked, panel, [list] { list->clearList(); });
    QObject::connect(c.breakpoint, &QAbstractButton::clicked, panel, [list] { list->toggleBreakpoint(); });
    QLineEdit *waitMs = c.waitMs;
    QObject::connect(c.logWait, &QAbstractButton::clicked, panel, [list, waitMs] { list->waitCommand(waitMs->text()); });
    QComboBox *fileSpec = c.fileSpec;
    QObject::connect(list, &CommandListModel::fileSpecUsed, panel,
                     [fileSpec](const QString &path) { enterRecentFile(fileSpec, path); });
    // The activated signal comes from a user's choice only, so a path that enterRecentFile puts
    // into the box does not load its file a second time.
    QObject::connect(fileSpec, qOverload<int>(&QComboBox::activated), panel, [list, fileSpec](int i) {
        if (i >= 0)
            list->loadFile(fileSpec->itemText(i));
    });
    auto *sequencer = new CommandListSequencer(list, master, panel);
    sequencer->attachControl(c.run);
    return sequencer;
}

} // namespace kx
