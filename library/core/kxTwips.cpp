/*
 * Converts lengths between twips and pixels, at 15 twips per pixel enlarged by how far the
 * application font exceeds the reference line, and places widgets with the result.
 */
#include "kxTwips.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <cmath>

namespace kx {

namespace {
// The reference: the 8-point system font at 96 dpi, a 13-pixel line.
constexpr double kReferenceLineHeight = 13.0;
constexpr double kTwipsPerPixel = 15.0;

int roundAway(double v) { return int(std::lround(v)); }
} // namespace

double twipsScale() {
    const double h = QFontMetricsF(QApplication::font()).height();
    return std::max(1.0, h / kReferenceLineHeight);
}

int twipsToPixels(int twips) { return roundAway(twips * twipsScale() / kTwipsPerPixel); }

int pixelsToTwips(int pixels) { return roundAway(pixels * kTwipsPerPixel / twipsScale()); }

QRect twipsRect(int left, int top, int width, int height) {
    const int l = twipsToPixels(left), t = twipsToPixels(top);
    // Edges are rounded and sizes are their difference, so rectangles touching in twips also touch
    // in pixels: at scale 1, left 7 and width 15 give edges 0 and 1.
    return QRect(l, t, twipsToPixels(left + width) - l, twipsToPixels(top + height) - t);
}

void setGeometryTwips(QWidget *w, int left, int top, int width, int height) {
    w->setGeometry(twipsRect(left, top, width, height));
}

} // namespace kx
