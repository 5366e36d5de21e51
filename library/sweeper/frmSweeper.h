#pragma once
// The sweeper window: the generator and meter selectors, the two levels' value
// boxes, the run/halt control with status, times and progress, the result
// buttons, the results grid with its column-format mode, the record options
// and the presets. It owns the results database, the results table and the
// sweep engine, and is their panel.
#include "clsRange.h"
#include "enumSweeperOptions.h"
#include "sweeper/SweepPanel.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSqlTableModel;
class QTableView;
class RunHaltCtrl;
class clsDB;
class clsGPIBCore;
class clsSaveLoadSettings;
class clsSweepEngine;
class clsSweepResults;
class clsSweeper;
class colGPIBDevices;
class kxSettingsFile;

class frmSweeper : public QWidget, public SweepPanel {
    Q_OBJECT
public:
    explicit frmSweeper(QWidget *parent = nullptr);
    ~frmSweeper() override;

    // Opens the results database in FilePath (empty: the application folder),
    // restores the controls from the default settings file, fills the
    // selectors and shows the window (hidden again unless ShowVisible).
    void Init(clsGPIBCore *ptrGPIBobj, colGPIBDevices *ptrGPIBDevices, bool ShowVisible, const QString &FilePath);
    // Unload by code: a running sweep ends through its cancel, the controls go
    // to the default settings file, and the window is deleted.
    void Unload();

    // Height and width in twips.
    qint16 H() const;
    qint16 W() const;
    // Options 0 and 1 set their check mark only; the others are ignored.
    void SetOption(enumSweeperOptions Option, bool Value, const QVariant &Extra = QVariant());
    clsSaveLoadSettings *SaveLoadSett() const { return mvarSaveLoadSett.get(); }
    void setSaveLoadSett(clsSaveLoadSettings *settings);

    // The window a sweeper holds, nullptr when none.
    static frmSweeper *of(const clsSweeper &sweeper);
    clsSweepEngine *Engine() const { return m_engine; }
    clsSweepResults *Results() const { return m_results; }
    clsDB *Database() const { return objDB.get(); }
    bool FormatMode() const { return m_formatMode; }
    // The display format of a results column ("" for none).
    QString ColumnFormat(const QString &column) const { return m_formats.value(column); }

    // The handlers, as the controls call them.
    void cmdSweeper_Click(int Index);
    void mnuOptions_Click(int Index);
    void mnuSweeper_Load_Click();
    void mnuSweeper_Save_Click();
    void dgrSweeper_DblClick();
    void dgrSweeper_HeadClick(int ColIndex);

    // ---- SweepPanel ------------------------------------------------------------------------
    QString StartText(int index) const override;
    QString StepText(int index) const override;
    QString FinishText(int index) const override;
    QString CurrentText(int index) const override;
    void SetStepText(int index, const QString &text) override;
    void SetCurrentText(int index, const QString &text) override;
    void SetCurrentLocked(bool locked) override;
    QString RepeatValueList() const override;
    QString DelayText() const override;
    QString DelayNextSweepText() const override;
    bool IsChecked(Check box) const override;
    bool OptionChecked(enumSweeperOptions option) const override;
    void SetStatus(const QString &text, bool highlight) override;
    void SetStartTime(const QString &text) override;
    void SetFinishTime(const QString &text) override;
    void SetFinishTimeLabel(const QString &text) override;
    void SetProgress(double value) override;
    void SetRunHaltButtons(bool run, bool pause, bool stop) override;
    int MousePointer() const override { return m_mousePointer; }
    void SetMousePointer(int pointer) override;
    void SetDeviceSelectors(const QStringList &generators, const QStringList &devices) override;
    QTableView *Grid() const override;
    void ApplyColumnFormats() override;

signals:
    // Asked to close: the window has hidden itself.
    void UnloadRequest();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void connectControls();
    void setDevices(colGPIBDevices *devices);
    void valueBoxChanged(QLineEdit *box);
    void valueBoxEnter(QLineEdit *box);
    void chkSingleSweep_Click();
    void optionClicked(int Index, bool toggled);
    void selectorClick(QComboBox *selector);
    void onHandleUnknownObject(kxSettingsFile &FH, QVariant &UnknownObject, QString &Direction);
    void loadGridSection(kxSettingsFile &FH);
    void setGridCaption(const QString &caption);
    void enterFormatMode();
    void leaveFormatMode();
    void readFormats();
    QString presetFile(bool save);
    void presetDevices(const QString &path, void (colGPIBDevices::*step)(const QString &));
    // The settings object, made at first use and bound to this window.
    clsSaveLoadSettings &settings();

    // The window's members as its owner and the engine use them.
    QPointer<clsGPIBCore> GPIBCore;
    QPointer<colGPIBDevices> mvarDevices;
    std::unique_ptr<clsSaveLoadSettings> mvarSaveLoadSett;
    std::unique_ptr<clsDB> objDB;
    clsSweepResults *m_results = nullptr;
    clsSweepEngine *m_engine = nullptr;
    QSqlTableModel *rsFormatData = nullptr;

    bool m_formatMode = false;
    bool m_buttonBusy = false;
    bool m_optionBusy = false;
    bool m_confirmingValue = false;  // Enter rewriting a value box, which is no edit
    bool m_unloading = false;
    // At Init the grid section only adds missing columns; a loaded preset
    // rebuilds the table (after the user agreed).
    bool m_sectionRebuilds = false;
    int m_mousePointer = 0;
    QHash<QString, QString> m_formats;

    // Controls.
    QMenuBar *m_menuBar = nullptr;
    QAction *mnuSweeper_Load = nullptr;
    QAction *mnuSweeper_Save = nullptr;
    QAction *mnuOptions[3] = {};
    QAction *mnuAbout = nullptr;
    QGroupBox *frRunControl = nullptr;
    QGroupBox *frSweepControl = nullptr;
    RunHaltCtrl *cmdCtrlSweep = nullptr;
    QLineEdit *txtStatus = nullptr;
    QLineEdit *txtStartTime = nullptr;
    QLineEdit *txtFinishTime = nullptr;
    QLabel *lblFinishTime = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QCheckBox *chkClearBeforeStart = nullptr;
    QComboBox *cmbSrc[2] = {};
    QComboBox *cmbY = nullptr;
    QComboBox *cmbPreset = nullptr;
    QLineEdit *txtStart[2] = {};
    QLineEdit *txtStep[2] = {};
    QLineEdit *txtFinish[2] = {};
    QLineEdit *txtCurrent[2] = {};
    QCheckBox *chkSingleSweep = nullptr;
    QLineEdit *txtRepeatValueList = nullptr;
    QCheckBox *chkForever = nullptr;
    QCheckBox *chkReturnToZero = nullptr;
    QLineEdit *txtDelay = nullptr;
    QLineEdit *txtDelayNextSweep = nullptr;
    QPushButton *cmdSweeper[5] = {};  // 1 to 4
    QTableView *dgrSweeper = nullptr;
    QLabel *m_gridCaption = nullptr;
};
