#pragma once
// The library's one log console. LogConsole is the library-wide object that
// every module logs into (through GlobalLogEntry or logentry directly); it
// creates its window, frmWinQuillCC, only when a line must be shown or the GPIB
// core asks for it. Logging starts switched off.
#include <QMainWindow>
#include <QPointer>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kx {

class GPIBResetter;
class LineListModel;
class LineListView;
class LogConsole;

class frmWinQuillCC : public QMainWindow {
    Q_OBJECT
public:
    // The console's list keeps at most this many lines plus one text.
    static constexpr int kKeepLines = 5000;
    // The line count of the list is a signed 16-bit number.
    static constexpr int kMaxLines = 32767;
    static constexpr const char *kPurgedMarker = "^^^^^^^^^^^^^ PURGED OUT ^^^^^^^^^^^^^^";

    explicit frmWinQuillCC(LogConsole &owner);
    ~frmWinQuillCC() override;

    LineListModel &lines() const { return *m_model; }
    LineListView *ccConsole() const { return m_list; }
    QAction *action(const char *name) const;
    QLineEdit *Commandline() const { return m_commandline; }

    // Appends the lines of a text by the console's rules.
    void addText(const QString &text);
    // Closes and destroys the window (the GPIB core's shut-down); a close by the
    // user only hides it.
    void unload();

    // The list's size for a window of this outer size, by the resize rule (twips).
    static QSize listSizeFor(const QSize &outerTwips);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildMenus();
    void applyResizeRule();
    void toggleEditable();
    void resetBus();

    LogConsole &m_owner;
    LineListModel *m_model = nullptr;
    LineListView *m_list = nullptr;
    QComboBox *m_devices = nullptr;
    QLineEdit *m_commandline = nullptr;
    bool m_unloading = false;
};

class LogConsole {
public:
    // Hands the text to the console: dropped while logging is off, else its lines
    // are added and the window shows itself. Never raises an error.
    void logentry(const QString &text);

    bool LogEnabled() const { return m_enabled; }
    // Does not touch the check mark of Options > Log Enabled.
    void setLogEnabled(bool on) { m_enabled = on; }

    // The GPIB core's initialisation: stores the core (nullptr forgets it) and
    // shows the console.
    void Init(GPIBResetter *core);
    GPIBResetter *gpibCore() const { return m_core; }
    // A core that ends forgets itself here, so the kill-bus menu never calls a
    // released core; the window stays as it is.
    void forgetCore(const GPIBResetter *core) {
        if (m_core == core)
            m_core = nullptr;
    }
    // Closes and destroys the window, if there is one (its lines are lost).
    void unloadWindow();

    // The window, created when asked for; nullptr when none exists and !create.
    frmWinQuillCC *window(bool create = false);

private:
    bool m_enabled = false;
    GPIBResetter *m_core = nullptr;
    QPointer<frmWinQuillCC> m_window;
};

// The library-wide console, created on first use.
LogConsole &logConsole();

} // namespace kx
