#include "DeviceArrangement.h"

#include <algorithm>

namespace kx::devicearrangement {

Arrangement arrange(int n, int W, int H, int scrollValue, int scrollBarWidth) {
    Arrangement a;
    a.containerHeight = std::min(n * H, kVisiblePanels * H) + kHeadTwips;
    int top = -kHeadTwips;
    for (int i = 1; i <= n; ++i) {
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
    const int columns = W > 0 ? std::max(width / W, 1) : 1;
    r.containerWidth = columns * W + (r.scrollBarVisible ? scrollBarWidth : 0) + kBorderTwips;
    r.scrollBarLeft = r.containerWidth - scrollBarWidth - kBorderTwips;
    return r;
}

} // namespace kx::devicearrangement
