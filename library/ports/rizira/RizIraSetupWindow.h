#pragma once
// The box's set-up window as the box object fills it, without the window's
// own header: frmSetRizIra.cpp defines these.
#include <QString>

class QWidget;

namespace kx::rizirasetup {
// A new, hidden set-up window.
QWidget *create();
void setPortText(QWidget *window, const QString &text);
void setStatusText(QWidget *window, int index, const QString &text);
} // namespace kx::rizirasetup
