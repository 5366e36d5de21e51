#pragma once
// The program's MDI frame and its start-up object: it creates the library's
// port, bus and instrument objects and both commanders, switches between I2C
// and LIN work and shuts everything down in order.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class QToolBar;
class clsCOMport;
class clsGPIBCore;
class clsI2C;
class clsLIN;
class colGPIBDevices;

namespace kxgui {

class frm5180xHexConverter;
class frm5180xTranslator;
class frmAbout;
class frmOptions;
class frmSplash;
class frmStartUpTip;
class kxCommander;
class kxInstanceLock;

// How the chip commanders are made; an empty maker creates none.
struct CommanderFactories {
    std::function<kxCommander *()> i2c;
    std::function<kxCommander *()> lin;
};

class kxMainMDI : public QMainWindow {
    Q_OBJECT
public:
    struct Setup {
        // The folder handed to the library (settings files, logs); empty: the
        // executable's folder when writable, else the per-user data folder.
        QString appFolder;
        // The folder the Documents and Help menus look in; empty: the
        // executable's folder.
        QString documentFolder;
        // The plain 500 ms pause before the splash goes.
        bool splashPause = true;
        CommanderFactories commanders;
        // Told the name of each loading phase as it begins (start-up report).
        std::function<void(const char *phase)> phase;
    };

    // Takes over the single-instance lock, held while the window lives.
    kxMainMDI(std::unique_ptr<kxInstanceLock> instanceLock, Setup setup, QWidget *parent = nullptr);
    ~kxMainMDI() override;

    // The loading steps: library objects, commanders, splash, toolbar and menus.
    // Errors reach the caller.
    void Load();

    QString strVersion;
    QString strVersionDescription;
    bool blnI2CEnabled = false;
    bool blnLINEnabled = false;
    bool blnAlpha = false;
    bool blnBeta = false;
    bool blnI2CMode = false;
    bool blnLINMode = false;

    // Places Child against Parent: centred on the parent's size, 1000 twips
    // above the centre, in screen coordinates, kept on the parent's screen.
    void CenterChild(QWidget *Parent, QWidget *Child);

    // Public members with no behaviour: each returns an empty value.
    QVariant GetMnu(const QVariant &Menu);
    QVariant AddMnu(const QVariant &Menu, const QString &Caption, const QVariant &Item);

    // Communication modes.
    void SetUpI2C();
    void SetUpLIN();
    void ShowI2CMaster();
    void ShowLINMaster();
    void StartI2CCom();
    void ShowI2CChipCommander();
    void ShowLINChipCommander();
    void StopI2C();
    void StopLIN();

    // Toolbar and menu look, from the options, once at load.
    void ApplyToolbarOptions();
    void SetMenuBitmaps();

    // File/Exit: the save-loggings question, then the shut-down.
    void mnukxLib_Exit_Click();

    // Documents and Help.
    void mnuZEPH_Datasheets_Click(int Index);
    void mnuZEPH_Click(int Index);
    void mnuHelp_Click(int Index);
    // Opens a document given by its path below the document folder; a "*" in
    // the file name takes the first match in name order.
    void OpenDocument(const QString &document);

    // Tools: the register translator and the hex converter, one window each
    // inside the frame, created on first use and deleted when closed.
    void mnuTools_5180xTranslator_Click();
    void mnuTools_5180xHexConverter_Click();
    frm5180xTranslator *Translator() const;
    frm5180xHexConverter *HexConverter() const;

    // The objects the window owns, for the windows that read them.
    QMdiArea *mdiArea() const { return m_mdi; }
    clsCOMport *COM() const { return mvarCOM.get(); }
    clsI2C *I2C() const { return mvarI2C.get(); }
    clsLIN *Lin() const { return mvarLin.get(); }
    clsGPIBCore *GPIBCore() const { return mvarGPIBCore.get(); }
    colGPIBDevices *GPIBDevices() const { return mvarGPIBDevices.get(); }
    kxCommander *CmdI2C() const;
    kxCommander *CmdLiN() const;
    frmOptions *Options() const;
    frmStartUpTip *StartUpTip() const;
    frmAbout *About() const;
    bool I2CStarted() const { return mblnI2CStarted; }
    bool LINStarted() const { return mblnLINStarted; }
    // The toolbar's image list: 0 large, 1 normal, 2 small.
    int ToolbarImageList() const { return m_toolbarList; }
    QAction *Button(const QString &key) const { return m_buttons.value(key.toLower()); }
    bool HasEnded() const { return m_ended; }

    static const QString kTitle;

signals:
    // The shut-down sequence ran; the program ends now.
    void ProgramEnded();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildToolbar();
    void buildMenus();
    QAction *addItem(QMenu *menu, const char *name, const QString &caption, int index = -1);
    void setButtonImages(int list);
    void tbTools_ButtonClick(QAction *button);
    void firstActivation();
    // CenterChild against this window for its own windows; a place beyond 16
    // bits of twips (a frame across very wide screens) keeps the child inside
    // this window's screen instead of ending the program.
    void placeChild(QWidget *Child);
    void enableAfterTip();
    void setTopLevelEnabled(bool on);

    // The masters back on their serial targets with the ports closed and the
    // first port-list entry selected; each step's failure is ignored.
    void i2cBackToSerial();
    void linBackToSerial();
    static void closePort(QObject *serialControl);
    static void selectFirst(QObject *list);
    template <typename F>
    static void ignoringErrors(F &&step) {
        try {
            step();
        } catch (...) {
            // A failed step must not keep the next ones from running.
        }
    }

    bool stayForLoggings();
    bool stayForStop(bool started);
    // True while something lower on the stack waits with events running (a
    // GPIB call, a commander's transfer or replay, the LIN master's frame or
    // its panel's click).
    bool somethingWaits() const;
    // True when something waits: what would send on after it (the commanders'
    // players, the LIN master's requests) is asked to stop and the end is
    // retried once it has returned.
    bool deferWhileBusy();
    void retryDeferredEnd();
    void endProgram();
    void ShutDown();
    QList<QWidget *> programForms() const;

    std::unique_ptr<kxInstanceLock> m_lock;
    Setup m_setup;
    QMdiArea *m_mdi = nullptr;
    QToolBar *tbTools = nullptr;
    QHash<QString, QAction *> m_buttons;  // by lower-case key
    int m_toolbarList = 0;

    bool mblnI2CStarted = false;
    bool mblnLINStarted = false;
    bool mblnTipShown = false;
    bool m_ended = false;
    bool m_shutDownRun = false;
    QTimer m_deferredEnd;

    std::unique_ptr<clsCOMport> mvarCOM;
    std::unique_ptr<clsI2C> mvarI2C;
    std::unique_ptr<clsLIN> mvarLin;
    // Shared with the commanders, which only keep it; this window never calls it.
    std::unique_ptr<clsGPIBCore> mvarGPIBCore;
    // The instrument rack; its NewValue and DeviceListChanged need nothing here
    // (the commanders listen to NewValue themselves).
    std::unique_ptr<colGPIBDevices> mvarGPIBDevices;
    QPointer<kxCommander> mvarCmdI2C;
    QPointer<kxCommander> mvarCmdLiN;
    QPointer<frmOptions> m_options;
    QPointer<frmSplash> m_splash;
    QPointer<frmStartUpTip> m_tip;
    QPointer<frmAbout> m_about;
    QPointer<frm5180xTranslator> m_translator;
    QPointer<frm5180xHexConverter> m_hexConverter;
    QList<QPointer<QWidget>> m_released;
};

} // namespace kxgui
