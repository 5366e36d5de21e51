#pragma once
// The program's options, held as the states of this dialog's controls: the
// main window and both commanders read the controls directly. One instance
// lives from start-up to shut-down; its default settings file keeps the
// options between runs.
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class clsSaveLoadSettings;

namespace kxgui {

class frmOptions : public QWidget {
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);
    ~frmOptions() override;

    // Loads the saved options (a missing or damaged file gives the initial
    // states) and notes the toolbar style of this run.
    void Init();
    // Loads the saved options again without touching blnEasyToolbar.
    void SaveLoadSett();
    // Shut-down: hides, raises UnloadRequest and saves the options. The owner
    // deletes the dialog afterwards.
    void Unload();

    // True when the easy toolbar was chosen at the end of Init.
    bool blnEasyToolbar = false;

    QRadioButton *optToolbar[2] = {};
    QRadioButton *optIcons[3] = {};
    QCheckBox *chkWarnLoggings[1] = {};
    QCheckBox *chkStartUpTip = nullptr;
    QCheckBox *chkPopUpHexConvertor = nullptr;
    QCheckBox *chkLoadSettings[5] = {};
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // A box counts as checked when its value is 1.
    static bool isChecked(const QCheckBox *box);
    // Whether a window restores its default settings file when it is
    // initialised: "Load settings at start up" and the window's own box
    // chkLoadSettings(index) of the loaded options dialog both ticked (values
    // And'ed, so a greyed box counts as unticked); false without the dialog.
    static bool loadSettingsAtStartUp(int index);

signals:
    void SettingChangeRequest();
    void UnloadRequest();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void setInitialStates();
    void loadSaved();
    void save();
    void onLoadSettingsClick();
    void onToolbarClick(int index);

    QGroupBox *frmToolbar = nullptr, *Frame1 = nullptr, *frmLoggings = nullptr, *frmStartUpTip = nullptr,
              *frmHexConverter = nullptr, *frmSettings = nullptr;
    QPointer<clsSaveLoadSettings> m_settings;
};

} // namespace kxgui
