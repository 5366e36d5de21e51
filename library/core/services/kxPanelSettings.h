#pragma once
// A panel's settings object: created on first use, owned by the panel and bound
// to it before every load or save.
#include "clsSaveLoadSettings.h"

#include <QPointer>

class QComboBox;
class QObject;
class QWidget;

namespace kx {

clsSaveLoadSettings &panelSettings(QWidget *form, QPointer<clsSaveLoadSettings> &slot);

// A selector that shows what is in force, such as a port box showing the port
// really open, while its settings file keeps what the user chose: a port that
// did not open this time opens again at the next start, and one the list no
// longer holds stays named. For a box that keeps its choice the file's Text
// and ListIndex are the choice's (ListIndex -1 when the list lacks it), and a
// file read into the box sets the choice from those lines, a Text the list
// lacks included. Before any choice the box is saved as it shows.
void keepChoice(QComboBox *box);
bool keepsChoice(const QObject *ctl);
void setKeptChoice(QComboBox *box, const QString &text);
// The choice the box keeps; a null string before any.
QString keptChoice(const QComboBox *box);

} // namespace kx
