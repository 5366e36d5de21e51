#pragma once
// The sweeper: a top-level window that steps one or two generators of a device
// rack over two levels, reads the rack's meters at every point and records the
// readings in its results database. Every SweeperInit creates a new window;
// the user's close only hides it and raises UnloadRequest.
#include "enumSweeperOptions.h"

#include <QObject>
#include <QPointer>
#include <QString>

class clsGPIBCore;
class colGPIBDevices;
class QWidget;
class frmSweeper;

// The entries of the window's preset list; no code acts on them.
enum enumSweeperPresets : int {
    swpset_SingleVA = 0,
    swpset_EMCrack = 1,
    _swpset_Count = 2,
};

class clsSweeper : public QObject {
    Q_OBJECT
public:
    explicit clsSweeper(QObject *parent = nullptr);
    // Unloads the window (it saves its settings).
    ~clsSweeper() override;

    // Creates a new window in place of the current one and initialises it on
    // the core and rack; FilePath is the folder of the results database (empty:
    // the application folder). The window is shown and, unless ShowVisible,
    // hidden again. Error 1000 when the window cannot be made.
    void SweeperInit(clsGPIBCore *ptrGPIBobj, colGPIBDevices *ptrGPIBDevices, bool ShowVisible = false,
                     const QString &FilePath = QString());
    void SweeperShow();
    void SweeperHide();

signals:
    // The user closed the window; it has hidden itself.
    void UnloadRequest();

private:
    friend class frmSweeper;
    void releaseWindow();

    QPointer<QWidget> mvarfrmSweeper;
};
