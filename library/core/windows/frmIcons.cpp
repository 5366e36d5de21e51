/*
 * Draws a set of 16 by 16 pixel icons in code and keeps them in an image list on a hidden widget.
 * The constructor walks iconKeys in order and adds the picture drawIcon returns for each key, so
 * that list decides both which icons exist and their order. The functions in kxGlobals create the
 * shared window on first use and hand out the window or its list. QPixmap needs a QGuiApplication,
 * so the first call must come after the application object exists.
 */
#include "core/windows/frmIcons.h"

#include "core/services/kxGlobals.h"
#include "kxControls.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <cmath>

namespace {

constexpr int kSize = 16;

// Draws the rounded tile under the letter icons. The extra 1 taken off leaves room for the
// outline: with inset 1 the box starts at 1 and is 16 - 2 - 1 = 13 wide, so it ends at 14. The
// painter keeps the changed pen and brush.
void fillRound(QPainter &p, const QColor &c, int inset = 1) {
    p.setPen(c.darker(150));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(inset, inset, kSize - 2 * inset - 1, kSize - 2 * inset - 1), 3, 3);
}

// Centres text over the whole icon. One character gets 11 pixels, longer text such as "EMC" only
// 7. It paints over what is there, so the background has to be drawn first.
void glyph(QPainter &p, const QString &text, const QColor &color = Qt::white) {
    QFont f = p.font();
    f.setPixelSize(text.size() > 1 ? 7 : 11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, text);
}

void pencil(QPainter &p, const QColor &body) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(body);
    QPolygonF poly({{3, 13}, {4, 10}, {11, 3}, {13, 5}, {6, 12}});
    p.drawPolygon(poly);
}

void mains(QPainter &p, bool on) {
    p.setPen(QPen(on ? QColor(0, 150, 0) : Qt::darkGray, 2));
    // Arc angles are in sixteenths of a degree and run counter-clockwise from three o'clock.
    // Starting at 120 and spanning 300 ends at 420, that is 60, so the gap is centred on the top,
    // where the vertical line goes.
    p.drawArc(QRectF(3, 3, 10, 10), 120 * 16, 300 * 16);
    p.drawLine(8, 2, 8, 8);
}

// Draws one picture; the pictures are simple, their keys and order are what
// callers rely on.
QPixmap drawIcon(const QString &key) {
    QPixmap pm(kSize, kSize);
    // A new QPixmap holds undefined pixels, so it is cleared first. A key that matches no branch
    // below gets this empty picture without any error.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == "wrench") {
        p.setPen(QPen(Qt::darkGray, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(4, 12, 10, 6);
        p.setPen(QPen(Qt::darkGray, 2));
        p.drawArc(QRectF(9, 2, 5, 5), 0, 270 * 16);
    } else if (key == "trash") {
        p.setPen(Qt::black);
        p.setBrush(Qt::lightGray);
        p.drawRect(4, 4, 8, 10);
        p.drawLine(3, 3, 13, 3);
    } else if (key == "info") {
        p.setBrush(QColor(30, 90, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(1, 1, 14, 14);
        glyph(p, "i");
    } else if (key == "sinewave") {
        QPainterPath path;
        for (int x = 1; x < 15; ++x) {
            // The 13 steps from x = 1 to x = 14 cover one full period. The minus sign makes the
            // wave rise first, because y grows downwards.
            const double y = 8 - 5 * std::sin((x - 1) * 2 * M_PI / 13);
            x == 1 ? path.moveTo(x, y) : path.lineTo(x, y);
        }
        p.setPen(QPen(QColor(0, 0, 180), 1.5));
        p.drawPath(path);
    } else if (key == "stopwatch") {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawEllipse(2, 3, 12, 12);
        p.drawLine(8, 9, 8, 5);
        p.drawLine(8, 9, 11, 9);
        p.drawLine(7, 1, 9, 1);
    } else if (key == "devices") {
        fillRound(p, QColor(120, 120, 140));
        glyph(p, "D");
    } else if (key == "pencil_yellow") {
        pencil(p, QColor(240, 210, 0));
    } else if (key == "pencil_red") {
        pencil(p, QColor(220, 30, 30));
    } else if (key == "bridge") {
        p.setPen(QPen(QColor(120, 70, 20), 2));
        p.drawArc(QRectF(1, 5, 14, 14), 0, 180 * 16);
        p.drawLine(0, 6, 16, 6);
    } else if (key == "drag") {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({{3, 2}, {3, 13}, {6, 10}, {9, 15}, {11, 14}, {8, 9}, {12, 9}}));
    } else if (key == "handshake") {
        fillRound(p, QColor(210, 160, 110));
        glyph(p, "HS", Qt::black);
    } else if (key == "open") {
        p.setPen(Qt::black);
        p.setBrush(QColor(240, 200, 80));
        p.drawPolygon(QPolygonF({{1, 4}, {6, 4}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}));
    } else if (key == "kxLib") {
        fillRound(p, QColor(0, 90, 160));
        glyph(p, "kx");
    } else if (key == "Pause") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 160));
        p.drawRect(4, 3, 3, 10);
        p.drawRect(9, 3, 3, 10);
    } else if (key == "Start") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 160, 0));
        p.drawPolygon(QPolygonF({{4, 2}, {13, 8}, {4, 14}}));
    } else if (key == "Stop") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawRect(3, 3, 10, 10);
    } else if (key == "stop") {
        // The comparison is case-sensitive: "stop" is this octagon with a letter, "Stop" the plain
        // square above.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 0, 0));
        p.drawPolygon(QPolygonF({{5, 1}, {11, 1}, {15, 5}, {15, 11}, {11, 15}, {5, 15}, {1, 11}, {1, 5}}));
        glyph(p, "S");
    } else if (key == "sweeper") {
        p.setPen(QPen(QColor(0, 120, 0), 1.5));
        p.drawPolyline(QPolygonF({{1, 14}, {5, 10}, {9, 11}, {15, 2}}));
    } else if (key == "chip") {
        p.setPen(Qt::gray);
        for (int y = 3; y <= 12; y += 3) {
            p.drawLine(1, y, 3, y);
            p.drawLine(13, y, 15, y);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(3, 2, 10, 12);
    } else if (key == "drop") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 120, 230));
        QPainterPath path;
        path.moveTo(8, 1);
        path.cubicTo(13, 8, 13, 15, 8, 15);
        path.cubicTo(3, 15, 3, 8, 8, 1);
        p.drawPath(path);
    } else if (key == "emc") {
        fillRound(p, QColor(150, 0, 150));
        glyph(p, "EMC");
    } else if (key == "mainsOFF") {
        mains(p, false);
    } else if (key == "mainsON") {
        mains(p, true);
    } else if (key == "rfon" || key == "rfoff") {
        const QColor c = key == "rfon" ? QColor(220, 0, 0) : Qt::gray;
        p.setPen(QPen(c, 1.5));
        p.drawLine(8, 8, 8, 15);
        p.drawArc(QRectF(4, 4, 8, 8), 30 * 16, 120 * 16);
        p.drawArc(QRectF(1, 1, 14, 14), 30 * 16, 120 * 16);
    } else if (key == "Temperature") {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(6, 1, 4, 10), 2, 2);
        p.setBrush(Qt::red);
        p.drawEllipse(4, 10, 8, 5);
    } else if (key == "GPIB") {
        fillRound(p, QColor(60, 60, 60));
        glyph(p, "IB");
    } else if (key == "NORBECK") {
        fillRound(p, QColor(0, 60, 120));
        glyph(p, "N");
    }
    return pm;
}

} // namespace

const QStringList &frmIcons::iconKeys() {
    // Each key needs its branch in drawIcon. A key inserted in the middle shifts the position of
    // those after it, so new ones belong at the end.
    static const QStringList keys = {
        "wrench", "trash", "info", "sinewave", "stopwatch", "devices", "pencil_yellow",
        "bridge", "drag", "handshake", "open", "kxLib", "Pause", "Start",
        "Stop", "sweeper", "pencil_red", "stop", "chip", "drop", "emc",
        "mainsOFF", "mainsON", "rfon", "rfoff", "Temperature", "GPIB", "NORBECK",
    };
    return keys;
}

frmIcons::frmIcons(QWidget *parent) : QWidget(parent) {
    kx::markForm(this, QStringLiteral("frmIcons"));
    setWindowTitle(QStringLiteral("Icons storage"));
    for (const QString &key : iconKeys())
        imlIcons.add(key, drawIcon(key));
}

// The window's accessors of kxGlobals.h live with the window, which no other
// module sees.
namespace kxGlobals {

QWidget *GetIconWindow() {
    // QPointer turns null when the window is destroyed, so the next call builds a new one instead
    // of returning a dangling pointer.
    static QPointer<frmIcons> window;
    if (!window) {
        window = new frmIcons;  // hidden, lives until the library is unloaded
        kx::registerLibraryForm(window);
    }
    return window;
}

// The cast is valid because GetIconWindow creates nothing but frmIcons. The reference points into
// that window and must not be kept beyond its life.
kx::ImageList &GetIconImageList() { return static_cast<frmIcons *>(GetIconWindow())->imlIcons; }

} // namespace kxGlobals
