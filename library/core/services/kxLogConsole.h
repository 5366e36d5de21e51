#pragma once
// The library's one log console as the modules log into it. LogConsole is the
// library-wide object that every module logs into (through GlobalLogEntry or
// logentry directly); it creates its window, frmWinQuillCC, only when a line
// must be shown or the GPIB core asks for it. Logging starts switched off.
// frmWinQuillCC.cpp defines these, so the modules need not see the window.
#include <QPointer>
#include <QString>

namespace kx {

class GPIBResetter;
class frmWinQuillCC;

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
    // Shows the window, created when there is none, in its normal size at the
    // centre of its screen.
    void showCentred();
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
