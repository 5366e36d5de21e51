#pragma once
// The library's own front panel: a window with a toolbar and menus that opens
// the parallel-port, I2C and instrument-rack panels docked inside it, and the
// sweeper and the pattern sender as windows of their own. Closing the panel
// also closes the host window that Show was given.
#include <QObject>
#include <QPointer>

class QWidget;
class frmkxMain;

class clskxLib : public QObject {
    Q_OBJECT
public:
    explicit clskxLib(QObject *parent = nullptr);
    // A panel still shown stays open.
    ~clskxLib() override;

    // The panel of the last Show, or nullptr once it has unloaded.
    QWidget *MainForm() const;
    // Creates and loads a new panel owned by objptrParentForm and shows it; a
    // panel shown before stays open but is no longer followed. Errors of the
    // load pass to the caller.
    void Show(QWidget *objptrParentForm);
    // Unloads the panel, which closes the host window as well.
    void Hide();

private:
    void onPanelUnload();

    QPointer<QWidget> mvarfrmkxMain;
    QPointer<QWidget> m_parentForm;
};
