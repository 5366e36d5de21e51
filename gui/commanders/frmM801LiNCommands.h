#pragma once
// The LIN commander: drives the 51801, 51803 and 51807 driver chips command by
// command. The left half holds the command log, the right half the command
// panel: the chip variant, "N1A" and "Broad", the command style, the
// identifiers to assign, the command frames with their fields and buttons, the
// LIN addresses and positions of up to four motors. The identifiers assigned
// so far are kept in the window's table (colM801AssignedIds), which the frames
// of the "AssignedId" and "General purpose Id" styles look up. Init takes the
// LIN master (clsLIN).
#include "CommanderWindow.h"

#include <QMap>
#include <QPointer>
#include <QString>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class clsLIN;

namespace kxgui {

namespace m801lin {
struct ClickValues;
}
class colM801AssignedIds;

class frmM801LiNCommands : public CommanderWindow {
    Q_OBJECT
public:
    enum Chip { ZEPH51801 = 51801, ZEPH51803 = 51803, ZEPH51807 = 51807 };

    explicit frmM801LiNCommands(QWidget *parent = nullptr);
    ~frmM801LiNCommands() override;

    // ---- Public operations ---------------------------------------------------------------
    // Adds one line to the command log (nothing while the player runs).
    void M801LiNLogEntry(const QString &line);

    // ---- Chip variants ---------------------------------------------------------------------
    void optZEPH51801_Click();
    void optZEPH51803_Click();
    void optZEPH51807_Click();
    Chip chip() const;
    // The battery limits the zap question quotes.
    const QString &VbatMin() const { return m_vbatMin; }
    const QString &VbatMax() const { return m_vbatMax; }

    // ---- Addresses, style and identifiers ------------------------------------------------------
    void txtLiNAdr_KeyPress(int KeyAscii);
    void txtLiNAdrSec_KeyPress(int Index, int KeyAscii);
    // 0 "AssignedId", 1 "General purpose Id", 2 "Specific Id (3Ch)".
    int GetCommandStyle() const;
    // The four identifier and ROM pointer pairs as the selectors show them.
    QString BuildAssignIdText() const;
    void FillAssignIdCombos();
    void cmbAssignId_Change(int Index);
    // 0 "?": lists the table into the log; 1 "Bin": empties it.
    void cmdQryAssignId_Click(int Index);

    // ---- Commands -------------------------------------------------------------------------------
    // A command button's click (also called by the step buttons and the
    // instrument link): the command's frames in the chosen style, its answers
    // and its "M:" lines; errors end the click with their box.
    void cmdM80x_Click(int Index);

    // ---- Instrument link ------------------------------------------------------------------------
    // A drop on a check box inverts it; on SecEn (137) it also enables or
    // disables the secure position.
    void chkCmd_DragDrop(int Index);

    // ---- Parts ----------------------------------------------------------------------------------
    colM801AssignedIds &assignedIds() const { return *mcolAssignedIds; }
    clsLIN *master() const;
    // A command button cmdM80x(index): the command code, or 1139 to 4139 for
    // the position steps; nullptr for an index the window has none for.
    QPushButton *commandButton(int index) const;
    QCheckBox *bitField(int index) const;
    // The command panel's height in twips as the chip setup made it.
    int panelHeightTwips() const { return m_panelHeight; }
    // A frame's top and height in twips as placed.
    int frameTopTwips(QGroupBox *frame) const;
    int frameHeightTwips(QGroupBox *frame) const;

private:
    struct PanelFrame {
        QPointer<QGroupBox> box;
        int left = 0, top = 0, width = 0, height = 0;  // twips, as placed
    };

    void buildCommandPanel(QWidget *client);
    QGroupBox *frame(const char *name, int index, const QString &title, int left, int top, int width, int height);
    QGridLayout *gridOf(QGroupBox *box);
    QPushButton *addButton(int index, QWidget *parent);
    QLabel *addLabel(QWidget *parent, const char *name, int index, const QString &caption);
    void buildChipFrame();
    void buildStyleFrame();
    void buildAssignIdFrame();
    void buildStatusFrame();
    void buildMotionFrame();
    void buildMotorParamFrame();
    void buildDualPositioningFrame();
    void buildPositionFrame();
    void buildStallFrame();
    void buildActualPositionFrame();
    void buildPosParamFrame();
    void buildPwmFrame();
    void buildOtpFrame();
    void placeFrames();
    void fillLists();

    void bindMaster(QObject *master) override;
    void commandClick(int index) override { cmdM80x_Click(index); }
    void applyResizeRules() override;
    void placePanelArea(int heightTwips);
    void chipSetup(Chip chip);
    void setScrollMaximum();
    // The player's host.
    void sendLoggedFrame(const QString &frame, int bytesToReceive, const QString &description,
                         bool recorded) override;
    bool dummyFrames() const override;
    void setDummyFrames(bool on) override;
    void addAssignedId(const AssignedIdLine &line) override;
    m801lin::ClickValues readClick() const;
    void runCommand(int index);

    QPointer<clsLIN> mvarLin;
    colM801AssignedIds *mcolAssignedIds = nullptr;

    QMap<QGroupBox *, PanelFrame> m_frames;
    QGroupBox *frmSetStall = nullptr;
    QGroupBox *frSetPosParam = nullptr;
    QGroupBox *frActualPosition = nullptr;  // frCmd(9)
    QGroupBox *frOtp = nullptr;             // frCmd(1)
    QGroupBox *frPwm = nullptr;             // frCmd(10)
    QRadioButton *optZEPH51801 = nullptr;
    QRadioButton *optZEPH51803 = nullptr;
    QRadioButton *optZEPH51807 = nullptr;
    QCheckBox *chkBroad = nullptr;
    QRadioButton *optCmdStyle[3] = {};
    QComboBox *cmbAssignId[5] = {};     // 1 to 4
    QComboBox *cmbROMPointer[5] = {};   // 1 to 4
    QPushButton *cmdQryAssignId[2] = {};
    QLineEdit *txtLiNAdr = nullptr;
    QComboBox *cmbLiNAdr = nullptr;
    QLineEdit *txtLiNAdrSec[5] = {};    // 2 to 4
    QComboBox *cmbLiNAdrSec[5] = {};    // 2 to 4
    QMap<int, QPointer<QPushButton>> cmdM80x;
    QMap<int, QPointer<QLabel>> lblCmd;  // the command labels 22, 24 and 135

    QString m_vbatMin, m_vbatMax;
    // mintSavedPWMfreq, mintSavedPWMJen: the PWM boxes as the user left them,
    // kept while the 51801 holds them checked.
    int mintSavedPWMfreq = 0, mintSavedPWMJen = 0;
    int m_setupChip = 0;  // the chip whose setup ran last, 0 before any
    int m_panelWidth = 0, m_panelHeight = 0;  // twips
    bool m_resizeBusy = false;
    bool m_inAssignIdChange = false;
};

} // namespace kxgui
