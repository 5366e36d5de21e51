#pragma once
// Small helpers of the program's forms: named controls and the program's pictures.
#include "kxControls.h"

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace kxgui {

// A control named as the form's design names it, optionally one element of a
// control array.
template <typename W>
W *named(QWidget *parent, const char *name, int index = -1) {
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    if (index >= 0)
        kx::setCtrlIndex(w, index);
    return w;
}

inline QLabel *namedLabel(QWidget *parent, const char *name, int index = -1) {
    return named<QLabel>(parent, name, index);
}

// The five pictures of the toolbar and menu image lists, in their order.
enum class Picture { Stop = 1, I2CMaster = 2, LINMaster = 3, SerialPort = 4, ChipCommander = 5 };

// One picture drawn at one of the image-list sizes (44×44, 32×29, 20×18, 14×12).
QPixmap picture(Picture which, QSize size);
// The program's picture for the splash and the about box.
QPixmap programPicture();
// The program's window icon, in every size the pictures come in.
QIcon programIcon();
// Reads one picture as an image, from any thread: the first picture read
// loads the image format plugins, which every later read shares.
void readOnePicture();

} // namespace kxgui
