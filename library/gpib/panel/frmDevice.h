#pragma once
// The panel of one instrument device. One design serves every kind of device:
// a frame per way of working (meter, generator, switch unit, GPIB direct ...),
// of which the device's mode shows one, and menus for device type, mode, unit,
// options and ranges. The panel never changes its device: it raises one of its
// fifteen events, and the device pushes the result back through the members
// below.
#include "clsDevice.h"
#include "gpib/device/DevicePanel.h"
#include "kxRunningCalls.h"

#include <QHash>
#include <QPointer>
#include <array>
#include <optional>
#include <QVariant>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollBar;
class colRanges;
namespace kx {
class ClockTimer;
}

class frmDevice : public QWidget, public DevicePanel {
    Q_OBJECT
public:
    static constexpr int kHighestGpibAddress = 30;

    explicit frmDevice(QWidget *parent = nullptr);
    ~frmDevice() override;

    // ---- Set up by the device ----------------------------------------------------

    // Keeps mode, type and unit, fills the address lists, brings mode and unit
    // into what the type allows (raising NextMode and NextMeterUnits), lays the
    // panel out and shows the device's id, name, address and accuracy. A set-up
    // asked for while one runs only keeps the new values, which the running one
    // then uses.
    void SetUp(enumMode mode, enumUnits units, const QString &deviceId, qint16 gpibAdr, const QString &deviceName,
               enumAccuracy accuracy, enumSupportedDevices deviceType, const QString &typeName, bool suppressLog) override;
    // The panel's mode and unit fields.
    enumMode Mode() const { return m_mode; }
    enumUnits Units() const { return m_units; }
    // A new unit: the layout follows.
    void SetUnits(enumUnits units) override;
    void ShowGPIBAdr(qint16 adr) override;
    void ShowAccuracy(enumAccuracy accuracy) override;
    int ReadOutInterval() const;
    void SetReadOutInterval(int ms) override;
    colRanges *Ranges() const { return m_ranges; }
    void SetRanges(colRanges *ranges) override;
    // The feedback values the panel keeps.
    QVariant FeedbackTolerance() const override { return m_feedbackTolerance; }
    QVariant FeedbackTolerancePercent() const override { return m_tolerancePercent; }
    QVariant FeedbackFactor() const override { return m_feedbackFactor; }
    QVariant FeedbackStartAttenuation() const override { return m_startAttenuation; }
    // Whether the panel's Auto Readout option is on.
    bool AutoReadOut() const override { return m_autoReadOut; }
    void ShowModulation(enumSMTmodulations type, qint32 frequency, qint32 depth) override;
    void ShowStopWatch(const QString &lap, const QString &now) override;
    // Check boxes of the switch unit from the channel states (indexes 1 to 10).
    void ShowSwitchStates(const std::array<qint32, 11> &states) override;
    // A value of the device in the box of its mode: magenta when out of range
    // (red for the thermal stream), red while a reading or an output is under
    // way, else the window-text colour. A generator also shows a second value
    // (its limitation) when that is not 0. An open range editor is committed.
    void ShowValue(const QVariant &value, const QVariant &second, const QString &outOfRangeId, bool inProgress) override;
    // The value box in red while a triggered measurement runs.
    void ShowMeasuringMark() override;
    // A value that waits for the user's Enter, in the box of the mode, focused.
    void ShowWaitingValue(const QVariant &value) override;
    // The description of a linked control in the target or source box.
    void ShowLink(bool target, const QString &description) override;
    QString GPIBDirectGeneratorCommand() const override;
    void SetGPIBDirectGeneratorCommand(const QString &command) override;
    QString GPIBDirectMeterCommand() const override;
    void SetGPIBDirectMeterCommand(const QString &command) override;
    // Mirrors one option into its menu entry and the panel's fields.
    void SetOption(enumDeviceOptions OptionIndex, bool vData, const QVariant &Data = QVariant()) override;
    // The feedback-meter submenu: "(None)" and these ids, the one equal to
    // chosen checked; the tolerance boxes show when showTolerance is set.
    void ShowFeedbackMeters(const QStringList &meterIds, const QString &chosen, bool showTolerance) override;
    // Shows the range editor, or commits what it shows to the ranges and hides it.
    void ShowRangeEditor(bool Show) override;
    // The Ranges menu captions from the ranges, "<i>:(not used)" where one is missing.
    void UpdateRangeMenus();
    // A control taken as if it had been dropped on the generic target box.
    void TakeDroppedTarget(QObject *control) override;
    // Address boxes of the switch unit's mains instruments, by channel (3, 1, 2);
    // a box that holds no address 0 to 30 gives the address it took last.
    QVariant GetGPIBAdrSwitch(enumHP34970channels Channel) const override;
    void SetGPIBAdrSwitch(qint16 Adr, enumHP34970channels Channel) override;

    // Size in twips.
    qint16 heightTwips() const override;
    qint16 widthTwips() const override;

    // Closes the panel for good without raising UnloadRequest.
    void Unload() override;
    QWidget *widget() override { return this; }
    void SetEvents(DevicePanelEvents *events, QObject *receiver) override;
    void ShowIdentity(const QString &identity) override;
    // The panel's handlers that are running: its deleteLater waits for them.
    kx::RunningCalls &runningCalls() override { return m_calls; }

    // ---- Layout ---------------------------------------------------------------------

    // The unit text of a mode ("[=V]", "[dB]", ...), "" for a pair without one.
    static QString GetUnitsCaption(int mode, int unit);
    static bool IsInList(int value, int c1, int c2 = -1, int c3 = -1, int c4 = -1, int c5 = -1, int c6 = -1,
                         int c7 = -1, int c8 = -1, int c9 = -1, int c10 = -1, int c11 = -1, int c12 = -1);
    static bool IsInShortList(int value, int c1, int c2 = -1, int c3 = -1, int c4 = -1, int c5 = -1, int c6 = -1);

    // The percent flag of the feedback tolerance, as the tolerance label shows it.
    bool tolerancePercent() const { return m_percentFlag; }

signals:
    void NewReadRequest();
    void GPIBAdrChanged(qint16 Adr);
    void GPIBAdrChangedSwitch(qint16 Adr, enumHP34970channels Channel);
    void SwitchChanged(bool Value, enumHP34970channels Channel);
    void GeneratedValueChanged(const QVariant &Value, float Limitation);
    void AccuracyChanged(qint32 Value);
    void GeneratorFParametersChanged(qint32 ModulationType, qint32 Frequency, qint32 Depth);
    void NextMode(qint32 n);
    void NextMeterUnits(qint32 n);
    void NextDeviceType(qint32 n);
    void GPIBDirectRequest(qint32 Mode, const QString &Command, QString &Response);
    void UnloadRequest();
    void OptionChanged(qint32 OptionIndex, bool Value, const QVariant &Parameter);
    void NewTargetControlDropped(QObject *Ctl);
    void NewSourceControlDropped(QObject *Ctl);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void build();
    void buildMenus(QMenuBar *bar);
    QGroupBox *modeFrame(const char *name, const QString &caption);
    void FillGPIBAddressLists();
    void UpdateDeviceMenus(enumSupportedDevices DeviceType, enumMode &Mode, enumUnits &Units);
    void ArrangeForMode(int Mode, const QString &Caption, int Unit, int Accuracy, int DeviceType);
    QAction *menuItem(const char *array, int index) const;
    QList<QObject *> controlArray(const char *name) const;
    QObject *controlElement(const char *name, int index) const;
    bool cachesArray(const char *name) const;
    const QList<QPointer<QObject>> &cachedArray(const char *name) const;
    void letEventsRun();

    // The panel's own handling of its controls.
    void connectControls();
    void onMainsClick();
    void onSwitchClick(int index);
    void onRFClick();
    void onToleranceDoubleClick();
    void onOptionClick(int index);
    void onReturnValueClick(int index);
    void onReadOutTick();
    // Enter in a value box (by its name); false for a box without Enter handling.
    bool onValueBoxEnter(QObject *box);
    void raiseModulation(bool parseTexts);
    void raiseGeneratorValue(const char *valueBox);
    void onLinkRelease(QWidget *box);
    void linkDropped(QWidget *box, QObject *control);
    void lockTP042(bool locked);
    // A GPIB primary address (0 to 30) in a typed text; none for anything else.
    static std::optional<qint16> gpibAddressOf(const QString &text);
    void refuseAddress(QComboBox *box, qint16 kept);
    void enterAddress(QComboBox *box, qint16 kept);
    // The widget is the panel or in it.
    bool holds(QWidget *w) const;
    // Replaces a box's text by the number ParseEngValue reads from it.
    void normalise(QObject *box);
    // The edit mark of a value box and the boxes that restore it themselves.
    void markEdited(QWidget *box);
    void restoreColour(QWidget *box);

    // The range editor.
    // The range of that id takes what the editor shows.
    void updateRange(const QString &rangeId);
    void onRangeSelected();
    void ShowSelectedRange();
    void SetRangeDescriptionText(const QString &text);
    static void RemoveDuplicateListItems(QComboBox *list);
    static QVariant FindListItem(QComboBox *list, const QString &text);
    void onRangeClear();

    enumMode m_mode = mod_Voltmeter;
    enumUnits m_units = units_DC;
    enumSupportedDevices m_type = dev_Generic;
    enumAccuracy m_accuracy = acc_Slow;
    QString m_deviceName;
    QString m_deviceId;
    QString m_typeName;
    qint16 m_gpibAdr = 0;
    bool m_suppressLog = false;

    QPointer<colRanges> m_ranges;
    // The control arrays found so far, by name (see controlArray).
    bool m_built = false;
    mutable QHash<QByteArray, QList<QPointer<QObject>>> m_arrays;
    QVariant m_feedbackTolerance;
    QVariant m_tolerancePercent;
    QVariant m_feedbackFactor;
    QVariant m_startAttenuation;
    bool m_percentFlag = false;
    // The panel's copies of option flags and values.
    bool m_flags[8] = {};
    bool m_autoReadOut = false;
    qint16 m_repeatCount = 0;
    QString m_feedbackMeter;
    int m_lastExplicitChannel = 1;
    // The addresses the switch unit's boxes took last (boxes 0 to 2).
    std::array<qint16, 3> m_switchAdr{};

    // The mode, unit and type the panel was last laid out for; none before its first set-up.
    struct Layout {
        enumMode mode;
        enumUnits units;
        enumSupportedDevices type;
    };
    std::optional<Layout> m_laidOut;

    bool m_settingUp = false;
    bool m_updatingMenus = false;
    bool m_arranging = false;
    bool m_unloading = false;

    // Running marks of the handlers that let events run.
    bool m_switchMark = false;
    bool m_rfMark = false;
    bool m_optionsRunning = false;
    bool m_returnRunning = false;
    bool m_colouring = false;
    bool m_pressMark = false;
    bool m_copyMark = false;
    bool m_tp042Locked = false;
    QString m_shownRangeId;

    QMenu *m_feedbackMenu = nullptr;
    kx::ClockTimer *tmrReadOut = nullptr;
    // The focus leaving the panel; its boxes, as they go, move the focus too.
    QMetaObject::Connection m_focusWatch;
    kx::RunningCalls m_calls{this};
};
