#pragma once
// The control properties the device panel's sources set and read, through the
// adapter as every form does.
#include "kxCtrlProps.h"

#include <QString>

namespace kx::devpanel {

inline void ctlText(QObject *ctl, const QString &text) { kx::setCtrlProperty(ctl, QStringLiteral("Text"), text); }
inline void ctlCaption(QObject *ctl, const QString &text) { kx::setCtrlProperty(ctl, QStringLiteral("Caption"), text); }
inline void ctlVisible(QObject *ctl, bool on) { kx::setCtrlProperty(ctl, QStringLiteral("Visible"), on); }
inline void ctlEnabled(QObject *ctl, bool on) { kx::setCtrlProperty(ctl, QStringLiteral("Enabled"), on); }
inline void ctlChecked(QObject *ctl, bool on) { kx::setCtrlProperty(ctl, QStringLiteral("Checked"), on); }
inline QString textOf(const QObject *ctl) { return kx::getCtrlProperty(ctl, QStringLiteral("Text")).toString(); }

} // namespace kx::devpanel
