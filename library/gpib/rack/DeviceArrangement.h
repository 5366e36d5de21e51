#pragma once
// Where the device panels stand in the rack's container window, in twips.
// The container shows at most six panels one under the other; a scroll bar
// pages through more. Its height holds 700 twips beyond the panels and its
// width 100 beyond them (the window's head and borders): a panel placed at
// -700 stands at the top of the window's panel area.
#include <QList>

class QVariant;

namespace kx::devicearrangement {

constexpr int kHeadTwips = 700;
constexpr int kBorderTwips = 100;
constexpr int kVisiblePanels = 6;

struct PanelPlace {
    int top = 0;
    bool visible = false;
};

struct Arrangement {
    int containerWidth = 0;
    int containerHeight = 0;
    int scrollBarMax = 0;
    int scrollBarHeight = 0;
    int scrollBarLeft = 0;
    bool scrollBarVisible = false;
    QList<PanelPlace> panels;  // in rack order, left 0
};

// n panels of W x H, the scroll bar at scrollValue (the number of the first
// panel shown; 0 and 1 both show from the first).
Arrangement arrange(int n, int W, int H, int scrollValue, int scrollBarWidth);

struct Resized {
    int containerWidth = 0;
    int scrollBarHeight = 0;
    int scrollBarLeft = 0;
    bool scrollBarVisible = false;
};

// The container resized by the user to width x height: its width snaps to
// whole panel widths (at least one).
Resized resize(int n, int W, int H, int width, int height, int scrollBarWidth);

// A position a host gives in twips (SetPosition of the rack and of a device):
// taken as a Single and cut toward zero; error 6 (overflow) beyond the integers.
int hostTwips(const QVariant &twips);

} // namespace kx::devicearrangement
