#pragma once
// The library's main panel: its tools (port, I2C master, pattern sender, GPIB
// core, instrument rack, sweeper), created when it loads; the check marks of
// the Direct control menu and the pressed toolbar buttons are its only record
// of which tools are shown.
#include "kxRunningCalls.h"

#include <QMainWindow>
#include <QVariant>
#include <memory>

class QAction;
class QMdiArea;
class QToolBar;
class clsGPIBCore;
class clsI2C;
class clsLPT;
class clsSweeper;
class clsWaveGen;
class colGPIBDevices;

class frmkxMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmkxMain(QWidget *parent = nullptr);
    // Releases what the unload left: the port, the core, the rack, the I2C
    // master, the sweeper and the pattern sender, in this order.
    ~frmkxMain() override;

    // The load step: caption, then the tools in their order.
    void Load();
    // Unloads by code, as Exit does.
    void UnloadPanel();

    // Kept for hosts that call them; they do nothing.
    QVariant GetMnu(const QVariant &) { return 0; }
    QVariant AddMnu(const QVariant &, const QVariant &, const QVariant &) { return QVariant(); }

    // The direct-control toggles (menu items and toolbar buttons run these).
    void ToggleLPT();
    void ToggleSweeper();
    void ToggleI2C();
    void ToggleWaveGen();
    void ToggleDevices();
    void ToggleLoadBoardControl();
    // "GPIB Init": deferred mode and log suppression asked, then the core set up.
    void GPIBInitDialog();
    // The toolbar's buttons by key, compared without regard to case.
    void tbTools_ButtonClick(const QString &key);

    QAction *menuItem(const QString &name) const;
    // The toolbar button of a key, or nullptr.
    QAction *toolButton(const QString &key) const;
    QToolBar *tbTools() const { return m_tbTools; }
    // The area that the port, I2C and rack panels dock into.
    QMdiArea *dockArea() const { return m_area; }

    clsLPT *LPT() const { return mvarLPT.get(); }
    clsI2C *I2C() const { return m_i2c.get(); }
    clsWaveGen *WaveGen() const { return m_waveGen.get(); }
    clsGPIBCore *GPIBCore() const { return m_gpibCore.get(); }
    colGPIBDevices *GPIBDevices() const { return mvarGPIBDevices.get(); }
    clsSweeper *Sweeper() const { return mvarSweeper.get(); }

signals:
    // The last step of unloading.
    void Unload();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct ToggleItem;
    void buildMenus();
    void buildToolbar();
    QAction *addItem(class QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut);
    // Flips the item's check mark and the button with it; true when now set.
    bool flip(const char *item, const char *key);
    void showMessage(const QString &text);
    // A menu or toolbar command; an error a tool raised ends it in a box.
    template <typename F>
    void command(F &&f);
    void unloadStep();

    QMdiArea *m_area = nullptr;
    QToolBar *m_tbTools = nullptr;
    bool m_unloaded = false;

    std::unique_ptr<clsLPT> mvarLPT;
    std::unique_ptr<clsI2C> m_i2c;
    std::unique_ptr<clsWaveGen> m_waveGen;
    // A core or rack still inside one of its calls goes once the call returns.
    std::unique_ptr<clsGPIBCore, kx::ReleaseWhenIdle> m_gpibCore;
    std::unique_ptr<colGPIBDevices, kx::ReleaseWhenIdle> mvarGPIBDevices;
    std::unique_ptr<clsSweeper> mvarSweeper;
};
