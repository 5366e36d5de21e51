#include "M801Layout.h"

#include <algorithm>

namespace kxgui::m801 {

int scrollMaximum(int panelHeight, int windowHeight) { return panelHeight - windowHeight + 700; }

WindowLayout windowLayout(int W, int H, int panelWidth, int panelHeight, int listTop, int binWidth) {
    WindowLayout l;
    l.width = std::max(W, 15000);
    l.height = std::max(H, 9500);
    l.panelLeft = l.width - panelWidth - 500;
    l.logWidth = l.width - panelWidth - 600;
    l.logHeight = l.height - 700;
    l.listWidth = l.logWidth - 250;
    l.listHeight = l.height - listTop - 700;
    l.binLeft = l.logWidth - binWidth - 150;
    l.fileSpecWidth = l.listWidth;
    l.upDownLeft[1] = l.logWidth - binWidth - 150;
    l.upDownLeft[0] = l.upDownLeft[1] - 380;
    l.scrollHeight = l.height - 700;
    l.scrollLeft = panelWidth + l.logWidth + 200;
    l.scrollVisible = panelHeight >= l.scrollHeight;
    l.scrollMaximum = l.scrollVisible ? scrollMaximum(panelHeight, l.height) : 0;
    return l;
}

} // namespace kxgui::m801
