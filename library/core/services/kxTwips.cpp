#include "kxTwips.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// The layouts were drawn at the original platform's 8-point system font at
// 96 dpi: 15 twips to the pixel, lines 13 pixels high and the letters A-Z,
// a-z 5.5 pixels wide on average (the narrow end of that font, so that the
// wider frames and indicators of the controls here fit as well).
constexpr double kTwipsPerPixel = 15.0;
constexpr double kReferenceLineHeight = 13.0;
constexpr double kReferenceLetterWidth = 5.5;
// Above this a pixel would hold less than 2 twips and a read-back position
// could differ from the one written.
constexpr double kMaxScale = 7.0;

double scaleFor(const QFont &font) {
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF fm(font);
    const double byHeight = fm.height() / kReferenceLineHeight;
    const double byWidth = fm.horizontalAdvance(letters) / letters.size() / kReferenceLetterWidth;
    return std::clamp(std::max(byHeight, byWidth), 1.0, kMaxScale);
}

int roundHalfAway(double v) { return int(std::lround(v)); }

// The scale of the last font asked about. The font is kept on the heap and let
// go while the application still stands (a font that outlived it would be
// released after the font engines it refers to).
struct ScaleCache {
    QFont font;
    double scale = 0;
};

ScaleCache *&scaleCache() {
    static ScaleCache *cache = nullptr;
    return cache;
}

void dropScaleCache() {
    delete scaleCache();
    scaleCache() = nullptr;
}

} // namespace

double twipsScale() {
    // Font metrics need a GUI application; without one there is nothing to lay out.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return 1.0;
    ScaleCache *&cache = scaleCache();
    if (!cache) {
        cache = new ScaleCache;
        qAddPostRoutine(dropScaleCache);
    }
    // Asked for every placement: a comparison of the fonts, not of their descriptions.
    const QFont font = QApplication::font();
    if (cache->scale == 0 || font != cache->font) {
        cache->font = font;
        cache->scale = scaleFor(font);
    }
    return cache->scale;
}

int twipsToPixels(int twips) { return roundHalfAway(twips * twipsScale() / kTwipsPerPixel); }

int pixelsToTwips(int pixels) { return roundHalfAway(pixels * kTwipsPerPixel / twipsScale()); }

QRect twipsRect(int left, int top, int width, int height) {
    // Edges convert, not lengths, so controls that meet in twips meet on screen.
    const int l = twipsToPixels(left), t = twipsToPixels(top);
    return QRect(l, t, twipsToPixels(left + width) - l, twipsToPixels(top + height) - t);
}

QSize twipsSize(int width, int height) { return QSize(twipsToPixels(width), twipsToPixels(height)); }

void setGeometryTwips(QWidget *w, int left, int top, int width, int height) {
    QRect r = twipsRect(left, top, width, height);
    const QSize hint = w->minimumSizeHint();
    if (hint.isValid())
        r.setSize(r.size().expandedTo(hint));
    w->setGeometry(r);
}

QSize growToChildren(QWidget *container, int marginTwips) {
    const QMargins m = container->contentsMargins();
    const int margin = twipsToPixels(marginTwips);
    QSize size = container->size();
    for (const QObject *o : container->children()) {
        const auto *child = qobject_cast<const QWidget *>(o);
        if (!child || child->isWindow())
            continue;
        const QRect g = child->geometry();
        size = size.expandedTo(QSize(g.right() + 1 + margin + m.right(), g.bottom() + 1 + margin + m.bottom()));
    }
    container->resize(size);
    return size;
}

} // namespace kx
