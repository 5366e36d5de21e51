// The W2TAP window's history log: its switches and its menu item. The replay
// of history lines is the session's.
#include "w2tap/frmW2TAP.h"

#include <QAction>
#include <QCheckBox>

void frmW2TAP::onLogEnable() {
    m_session->setLogging(m_chkLogEnable->isChecked());
    setStatus(m_session->loggingOn() ? QStringLiteral("Logging on") : QStringLiteral("Logging off"));
}

void frmW2TAP::onReadValCheck() {
    m_session->setReadCheck(m_chkReadValCheck->isChecked());
    setStatus(m_session->readCheckOn() ? QStringLiteral("Read values checking on") : QStringLiteral("Read values checking off"));
}

void frmW2TAP::onHistLog() {
    ensureLoaded();
    if (m_histLogShown)
        HistLog()->Hide();
    else
        HistLog()->Show();
    m_histLogShown = !m_histLogShown;
    m_mnuHistLog->setChecked(m_histLogShown);
}
