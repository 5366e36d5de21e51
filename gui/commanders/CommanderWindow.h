#pragma once
// What the I2C and the LIN commander windows have in common: the window's life
// (close box and File/Exit only hide it, the first activation places it, a
// click raises it), the command log with its menus, the command fields and
// their instrument link, the default settings file, and the command panel that
// scrolls beside the log under the window's own scroll bar. A window adds its
// chip variants, its controls and its commands.
#include "CommandLog.h"
#include "CommandLogPlayer.h"
#include "M801Layout.h"
#include "kxCommander.h"
#include "kxCommandFields.h"
#include "kxHostWindow.h"

#include <QMap>
#include <QPointer>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QScrollBar;
class clsSaveLoadSettings;

namespace kxgui {

class CommandLogModel;
class CommandLogTools;
class CommandLogView;
class InstrumentLink;

// The entry of a constant table whose key member holds key; only keys the
// table has are asked for.
template <typename Entry, std::size_t N, typename Key>
const Entry &tableEntry(const Entry (&table)[N], Key Entry::*member, Key key) {
    for (const Entry &e : table)
        if (e.*member == key)
            return e;
    Q_UNREACHABLE();
}

class CommanderWindow : public kxCommander, public kx::HostWindow, protected CommandLogPlayer::Host {
    Q_OBJECT
public:
    ~CommanderWindow() override;

    // ---- Commander -----------------------------------------------------------------
    void Init(QObject *master, clsGPIBCore *core, colGPIBDevices *devices, QWidget *parent) override;
    void Unload() override;
    bool IsBusy() const override;
    void StopPlayer() override;

    // ---- Public operations ---------------------------------------------------------------
    // Accepts a position and changes nothing.
    void SetPosition(const QVariant &Top, const QVariant &Leftt);
    // Toggle a wait or repeat line at the log cursor; the End Repeat line with
    // Replace rewrites the cursor line.
    void InsertWaitms(qint32 ms);
    void InsertRepeat(qint32 count);
    void InsertRepeatEnd(qint32 passCount, bool Replace);
    // Moves the second window to top 1450 twips, keeping its left edge, as far
    // as its screen lets it stay whole.
    void CenterWindow(QWidget *first, QWidget *second);
    clsSaveLoadSettings *SaveLoadObject() const { return m_settings.get(); }
    void setSaveLoadObject(std::unique_ptr<clsSaveLoadSettings> settings);
    // N1A narrows the secure position to its 8-bit range.
    void chkN1A_Click();

    // ---- Instrument link ------------------------------------------------------------------------
    // A device naming a motor parameter: its field takes the value and the
    // command carrying it goes out.
    void mvarDevices_NewValue(const QString &DeviceId, const QVariant &Value);
    // A field as generator target: the value in the field's format, then its command.
    void SetGeneratedValue(QObject *&TargetControl, const QVariant &Value) override;
    // A field as meter source: its command fills it.
    QVariant GenericMeterReadout(QObject *&SourceControl) override;
    InstrumentLink &link() const { return *m_link; }

    // ---- Parts ----------------------------------------------------------------------------------
    CommandFields &fields() const { return *m_fields; }
    CommandLogModel &logModel() const;
    CommandLogView *logView() const;
    CommandLogTools &logTools() const { return *m_log; }
    QScrollBar *scrollBar() const { return VScroll1; }
    QGroupBox *commandPanel() const { return m_frCmd; }
    QGroupBox *logFrame() const { return frCmdlog; }

protected:
    // What tells the two windows apart in the shared plumbing.
    struct Form {
        const char *name;        // the form's name, also of its settings file
        const char *title;       // the caption before a chip variant sets it
        CommanderDialect dialect;
        const char *fileMenu;    // name of the File menu, prefix of its items
        int loadSettingsOption;  // the options dialog's "Load settings" box of this window
        // A cancelled save at unload is not reported.
        bool quietCancelAtUnload;
        std::span<const FieldSpec> fields;  // the window's command fields
    };

    CommanderWindow(const Form &form, QWidget *parent);

    // ---- Building ------------------------------------------------------------------------
    // The menus and the client area under them.
    void buildMenusAndClient();
    // The log half at its design size; the window places the log's controls.
    void buildLogFrame(int widthTwips, int heightTwips);
    // The area the command panel moves in; it shows no bars of its own.
    void buildPanelArea(QWidget *client);
    // VScroll1, moving the panel.
    void buildScrollBar(QWidget *client);
    // A command button of the panel: its click runs commandClick(index).
    void setUpCommandButton(QPushButton *button, int index, const char *caption, const char *toolTip);
    // The field of that index in the window's table.
    const FieldSpec &fieldSpec(int index) const;
    // Fields in rows of grid from row on; returns the row after them.
    int addFieldRows(QWidget *box, QGridLayout *grid, int row, std::initializer_list<int> indexes);
    // A bit of a command, one of chkCmd.
    QCheckBox *addBit(int index, const char *caption, QWidget *parent);
    // The step increment next to the position step buttons.
    QLineEdit *addIncrementBox(QWidget *parent);
    // Runs click whenever option becomes the chosen one.
    void whenChosen(QRadioButton *option, std::function<void()> click);
    // The instrument link of the fields: the text boxes of the named arrays
    // take drops, as do the lists of the named arrays as lists, the motor
    // address, its list and every bit.
    void linkFields(std::initializer_list<const char *> textArrays, std::initializer_list<const char *> listArrays,
                    QLineEdit *address, QComboBox *addressList);
    // The load steps: N1A unticked (its click sets the SecPos range),
    // fillLists, the panel's wheel and the window's least size, then the
    // window at its design size with the resize rules run.
    void runLoadSteps(int designWidthTwips, int designHeightTwips, const std::function<void()> &fillLists);

    // ---- What a window adds -------------------------------------------------------------
    // Binds the window to its bus master.
    virtual void bindMaster(QObject *master) = 0;
    // The command of a button (also of the position steps and of the instrument link).
    virtual void commandClick(int index) = 0;
    // Places the window's parts after a resize.
    virtual void applyResizeRules() = 0;

    // ---- Settings ----------------------------------------------------------------------
    // The default settings file into the controls; errors reach the caller.
    void loadDefaultFile();
    // The default settings file, if it can be read, and the panel at the top.
    void restoreDefaultSettings();

    // ---- Commands ----------------------------------------------------------------------
    // A click's work counted as busy; an error ends it with its box.
    void clickGuarded(const std::function<void()> &work);
    // The zap question, one at a time: true when answered OK; false at once
    // while another is open.
    bool confirmZap(const QString &question);
    // The position steps 1139 to 4139: the position moved by the increment,
    // and for 3139 and 4139 sent.
    void positionStep(int index);
    // 1 checked, 2 grey, 0 not checked (also for a bit the window has none of).
    static int checkValue(const QCheckBox *box);
    int chk(int index) const;
    [[noreturn]] void raiseNoObject() const;

    // ---- Layout ------------------------------------------------------------------------
    // The chip's captions: the window's title, the log's title and tip, the panel's.
    void showChip(const QString &chip, const QString &windowTitle, const QString &logToolTip);
    // What the log half and the panel's view need with their scroll bars, in pixels.
    QSize leastSize() const;
    // The resize rules for the window's present size and a panel of that size
    // (twips), on the room its screen leaves.
    m801::WindowLayout layoutFor(int panelWidth, int panelHeight, m801::LayoutRules rules) const;
    // The log half as the layout places it.
    void placeLog(const m801::WindowLayout &layout);
    // The panel's area at the layout's place, with viewHeight pixels for the
    // panel; a view narrower than the panel adds a horizontal scroll bar below
    // those pixels.
    void placePanelArea(const m801::WindowLayout &layout, int viewHeight);
    // Scrolls the panel to the bar's value (twips).
    void scrollPanel(int value);
    void requestUnload();

    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

    const Form m_form;
    colGPIBDevices *mvarDevices = nullptr;
    clsGPIBCore *mvarGPIBCore = nullptr;
    std::unique_ptr<clsSaveLoadSettings> m_settings;

    CommandFields *m_fields = nullptr;
    CommandLogTools *m_log = nullptr;
    InstrumentLink *m_link = nullptr;

    QMenuBar *m_menuBar = nullptr;
    QWidget *m_client = nullptr;
    QGroupBox *frCmdlog = nullptr;
    QGroupBox *m_frCmd = nullptr;  // frCmd(0)
    QScrollArea *m_panelArea = nullptr;
    QScrollBar *VScroll1 = nullptr;
    QCheckBox *chkN1A = nullptr;
    QLineEdit *txtIncrement = nullptr;
    QMap<int, QPointer<QCheckBox>> chkCmd;

    bool m_firstActivation = false;
    bool m_unloading = false;
    bool m_zapQuestionOpen = false;
    int m_busy = 0;
};

} // namespace kxgui
