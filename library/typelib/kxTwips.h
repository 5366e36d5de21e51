#pragma once
// Forms are laid out in twips. Fifteen twips make one pixel at the reference
// font the layouts were drawn for; with a larger application font every
// distance grows by the same factor, so a control keeps room for its text.
// Members that report or take positions in twips convert back with the same
// factor, so a value read and written back is unchanged.
#include <QRect>

class QWidget;

namespace kx {

// Pixels per 15 twips at the application font now in force (never below 1).
double twipsScale();
// Twips to pixels and back, rounded to the nearest; negative values convert
// symmetrically (no jump at 0).
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
QRect twipsRect(int left, int top, int width, int height);
// Places a widget by a layout given in twips.
void setGeometryTwips(QWidget *w, int left, int top, int width, int height);

} // namespace kx
