#pragma once
// The command-log half of a commander window, for both commanders: the log
// list and its tools (wait, repeat, breakpoint, up and down, bin), the player's
// run control and "Step" box, the recent-files list, and the File and Edit
// menu items that load, save, print and copy the log. The window hands over
// its log frame, its menus and the player's host; it keeps the layout rules.
#include "CommandLog.h"
#include "CommandLogPlayer.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPrinter;
class QPushButton;
class QToolButton;
class QWidget;
class RunHaltCtrl;

namespace kxgui {

class CommandLogTools : public QObject {
    Q_OBJECT
public:
    // form: the window; its controls are created under the log frame.
    CommandLogTools(CommanderDialect dialect, QWidget *form, CommandLogPlayer::Host &host);
    ~CommandLogTools() override;

    // ---- Building ----------------------------------------------------------------
    // Creates the log's controls in the frame.
    void build(QGroupBox *frame);
    // The File items before Exit (prefix "mnuM801I2C" or "mnuM801LiN") and the
    // Edit menu with Copy.
    void addFileItems(QMenu *file, const QString &prefix);
    void addEditMenu(QMenuBar *bar);
    // Where the list starts, in twips (below the tools whatever the font), and
    // the widths of Bin and of Up/Dn in twips, for the resize rules.
    int listTop() const { return m_listTop; }
    int binWidth() const;
    // The least size of the log frame, in twips, at which place() clips no
    // control and overlaps none.
    QSize leastSize() const;
    // Places what the resize rules move, in twips.
    void place(int listWidth, int listHeight, int binLeft, int upLeft, int dnLeft, int fileSpecWidth);

    // ---- Parts ----------------------------------------------------------------------
    CommandLogModel &model() const { return *m_model; }
    CommandLogView *view() const { return lstLog; }
    CommandLogPlayer &player() const { return *m_player; }
    QComboBox *recentFiles() const { return cmbFileSpec; }
    RunHaltCtrl *runControl() const { return cmdCtrlRun; }
    // A run plays, or a file loads, letting events run.
    bool busy() const { return m_player->playing() || m_loading > 0; }

    // ---- Log --------------------------------------------------------------------------
    void M801LogEntry(const QString &line) { m_model->M801LogEntry(line); }
    // Binds the list anew: the log is emptied.
    void resetLog();
    void cmdLogWait_Click();
    void cmdRepeat_Click(int index);
    void cmdBreakPoint_Click();
    void cmdUpDown_Click(int index);
    void cmdBin_Click();
    // Double click: the line in an input box; an empty answer changes nothing.
    void editLine(int row);
    void printLog();
    // The lines Print Log prints: the selected ones, or all.
    QStringList linesToPrint(bool selectionOnly) const;
    void mnuEdit_Copy_Click();

    // ---- Files ------------------------------------------------------------------------
    void mnuLoad_Click();
    void mnuSave_Click();
    void mnuSaveTx_Click();
    // Writes the log; FileSpec receives the added extension. False when nothing
    // was written (the overwrite question was not answered OK, or writing failed).
    bool SaveLogFile(QString &FileSpec, bool TxOnly);
    // Appends the file's lines to the log.
    void LoadLogFile(const QString &FileSpec);
    void AddRecentFile(const QString &FileSpec);
    static bool FileExists(const QString &FileSpec);
    void cmbFileSpec_Click();
    const QString &cmdFileSpec() const { return mstrCmdFileSpec; }
    const QString &logFileSpec() const { return mstrLogFileSpec; }

private:
    struct Texts;
    const Texts &texts() const;
    void fileCommand(QString &remembered, const QString &defaultPattern, bool save, bool txOnly);
    // The folder of the recent-files list's current entry, else of its newest;
    // empty when the list holds none.
    QString recentFolder() const;
    void printLines(QPrinter &printer, const QStringList &lines);
    void showError(long number, const QString &description, const QString &source);

    CommanderDialect m_dialect;
    QWidget *m_form;
    CommandLogModel *m_model;
    CommandLogPlayer *m_player;
    int m_listTop = 1440;
    int m_loading = 0;
    QString mstrCmdFileSpec;
    QString mstrLogFileSpec;

    QPointer<QGroupBox> m_frame;
    QWidget *m_rows[3] = {nullptr, nullptr, nullptr};  // the tools' rows, top down
    CommandLogView *lstLog = nullptr;
    QComboBox *cmbFileSpec = nullptr;
    QToolButton *cmdBin = nullptr;
    QToolButton *cmdUpDown[2] = {nullptr, nullptr};
    RunHaltCtrl *cmdCtrlRun = nullptr;
    QCheckBox *chkSingleStep = nullptr;
    QPushButton *cmdLogWait = nullptr;
    QLineEdit *txtWaitms = nullptr;
    QPushButton *cmdRepeat[2] = {nullptr, nullptr};
    QLineEdit *txtRepeat = nullptr;
    QPushButton *cmdBreakPoint = nullptr;
};

} // namespace kxgui
