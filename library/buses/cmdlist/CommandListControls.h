#pragma once
// The command sequencer area a master panel shows under its command list: the
// bin, breakpoint and wait buttons, the wait box, the recent-files box and the
// run/halt control, wired to the list and to a sequencer.
#include <QString>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;
class RunHaltCtrl;

namespace kx {

class CommandListModel;
class CommandListSequencer;
class SequencerMaster;

struct CommandListControls {
    QAbstractButton *bin = nullptr;         // empties the list
    QAbstractButton *breakpoint = nullptr;  // toggles a breakpoint at the current line
    QAbstractButton *logWait = nullptr;     // inserts a wait of waitMs
    QLineEdit *waitMs = nullptr;
    QComboBox *fileSpec = nullptr;          // recent files: choosing one loads it
    RunHaltCtrl *run = nullptr;
};

// Wires the controls to the list (a file the list loads or saves joins the
// recent files) and returns the sequencer, a child of the panel, that replays
// the list through master under the run/halt control.
CommandListSequencer *connectCommandListControls(QWidget *panel, CommandListModel *list, SequencerMaster *master,
                                                 const CommandListControls &controls);

} // namespace kx
