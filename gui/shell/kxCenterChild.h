#pragma once
// Placement of a window against another, in twips.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kxgui {

struct TwipsPosition {
    qint16 left = 0;
    qint16 top = 0;
};

// Left and top of a child centred on the parent's size, 1000 twips above the
// vertical centre, in screen coordinates (the parent's own position is not
// added). Differences are rounded to whole twips and halved with truncation;
// a result beyond 16 bits raises the overflow error (6).
TwipsPosition centerChildTwips(double parentWidth, double parentHeight, double childWidth, double childHeight);

// The same place in pixels, for sizes whose twips do not fit 16 bits: the
// child centred on the parent's size, 1000 twips above the vertical centre.
QPoint centerChildPixels(QSize parent, QSize child);

} // namespace kxgui
