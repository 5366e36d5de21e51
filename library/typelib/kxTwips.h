#pragma once
// Forms are laid out in twips. Fifteen twips make one pixel at the reference
// font the layouts were drawn for; with a larger application font every
// distance grows by the same factor, so a control keeps room for its text.
// Members that report or take positions in twips convert back with the same
// factor, so a value read and written back is unchanged.
#include <QRect>
#include <QSize>

class QWidget;

namespace kx {

// Pixels per 15 twips at the application font now in force (1 to 7).
double twipsScale();
// Twips to pixels and back, rounded to the nearest; negative values convert
// symmetrically (no jump at 0).
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);
QRect twipsRect(int left, int top, int width, int height);
QSize twipsSize(int width, int height);
// Places a widget by a layout given in twips. A control never gets less than
// its minimum size hint: where the layout's figure is too small for the
// control's text at this font, it grows to the right and downwards.
void setGeometryTwips(QWidget *w, int left, int top, int width, int height);
// A frame or container laid out by a Qt layout that keeps at least its
// design size in twips and grows where its contents need more:
//   auto *frame = new kx::AtLeastTwips<QGroupBox>(QStringLiteral("Frame operation"));
//   frame->setLeastTwips(2835, 1445);
template <typename Base>
class AtLeastTwips : public Base {
public:
    using Base::Base;
    void setLeastTwips(int width, int height) {
        m_least = twipsSize(width, height);
        Base::updateGeometry();
    }
    QSize sizeHint() const override { return Base::sizeHint().expandedTo(m_least); }
    QSize minimumSizeHint() const override { return Base::minimumSizeHint().expandedTo(m_least); }

private:
    QSize m_least;
};

// Grows a frame or window so that its children (also those hidden for now)
// lie inside its contents with a margin of marginTwips to the right and
// below; it never shrinks. Call it before fixing the container's size.
// Returns the new size.
QSize growToChildren(QWidget *container, int marginTwips = 0);

} // namespace kx
