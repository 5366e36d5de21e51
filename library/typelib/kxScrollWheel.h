#pragma once
// The wheel over a scrolled panel scrolls the panel. A combo box, spin box or
// slider inside it takes the wheel only while it has the focus: a wheel turn
// meant for the panel never changes a value unnoticed.
class QAbstractScrollArea;
class QAbstractSlider;

namespace kx {

// Guards the value boxes in the area (a nested scroll area's own are left
// alone) and keeps the wheel from giving them the focus. verticalBar,
// when given, scrolls the area up and down in place of the area's own bar,
// which it hides: the vertical wheel over the area moves that bar.
void scrollOnWheel(QAbstractScrollArea *area, QAbstractSlider *verticalBar = nullptr);

} // namespace kx
