/*
 * Computes panel positions and the container's and scroll bar's sizes from plain integers, and
 * turns a host's position into whole twips, keeping no state between calls.
 */
#include "DeviceArrangement.h"

#include "core/runtime/kxVariant.h"
#include "kxError.h"

#include <QVariant>
#include <algorithm>
#include <cmath>

namespace kx::devicearrangement {

Arrangement arrange(int n, int W, int H, int scrollValue, int scrollBarWidth) {
    Arrangement a;
    a.containerHeight = std::min(n * H, kVisiblePanels * H) + kHeadTwips;
    int top = -kHeadTwips;
    for (int i = 1; i <= n; ++i) {
        // Panels before scrollValue stay hidden and do not advance top: with H 1000 and
        // scrollValue 3, panels 1 to 3 get -700 and panel 4 gets 300.
        PanelPlace p{top, i >= scrollValue};
        if (p.visible)
            top += H;
        a.panels << p;
    }
    a.scrollBarMax = n;
    a.scrollBarHeight = kVisiblePanels * H;
    a.scrollBarVisible = a.containerHeight < n * H;
    a.containerWidth = W + kBorderTwips + (a.scrollBarVisible ? scrollBarWidth : 0);
    a.scrollBarLeft = a.containerWidth - scrollBarWidth - kBorderTwips;
    return a;
}

Resized resize(int n, int W, int H, int width, int height, int scrollBarWidth) {
    Resized r;
    r.scrollBarHeight = height;
    r.scrollBarVisible = height < n * H;
    // A W of 0 must not reach the division; width 2500 with W 1000 gives 2 columns, width 500
    // still 1.
    const int columns = W > 0 ? std::max(width / W, 1) : 1;
    r.containerWidth = columns * W + (r.scrollBarVisible ? scrollBarWidth : 0) + kBorderTwips;
    r.scrollBarLeft = r.containerWidth - scrollBarWidth - kBorderTwips;
    return r;
}

int hostTwips(const QVariant &twips) {
    const double d = kx::toNumber(twips);
    // The Single the value passes through, and then the integer of the layout.
    if (!(std::fabs(d) <= 3.4028234663852886e38))
        kx::Error::raise(kx::errOverflow, QStringLiteral("SetPosition"));
    // Narrowing can round up out of range: 2147483647 becomes 2147483648.0f and raises overflow,
    // so the range is tested after it.
    const float f = float(d);
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        kx::Error::raise(kx::errOverflow, QStringLiteral("SetPosition"));
    return int(f);
}

} // namespace kx::devicearrangement
