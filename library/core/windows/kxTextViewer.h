#pragma once
// The text viewer and the about texts as the utility object uses them,
// without the windows' own headers: frmDisplay.cpp and frmAbout.cpp define these.
#include "enumkxLibAbouts.h"

#include <QString>

class QWidget;

namespace kx::textviewer {
// A new viewer of the caller's own.
QWidget *create();
// Sets the viewer's content, shows it modeless and moves to the keyword.
void show(QWidget *viewer, const QString &text, const QString &keyword);
// Shows the library-wide viewer application-modal on the text and returns its
// text as it was when the user closed it; events run meanwhile.
QString edit(const QString &text, const QString &keyword);
} // namespace kx::textviewer

namespace UtiLib {
// Selects the topic in the library-wide about box (created on first use) and
// shows it modeless.
void ShowAboutBox(enumkxLibAbouts topic);
} // namespace UtiLib

namespace kx {
// The about box's description of a topic (without details).
QString aboutDescription(qint16 topic);
} // namespace kx
