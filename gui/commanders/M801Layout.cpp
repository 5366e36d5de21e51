/*
 * Computes where the parts of a commander window go, from its size and a set of rules, without
 * touching a widget. windowLayout first settles the window's size, then the width the halves are
 * placed for, and derives the other positions from these two, so that order matters.
 */
#include "M801Layout.h"

#include <algorithm>

namespace kxgui::m801 {

LayoutRules linLayoutRules() {
    LayoutRules r;
    r.scrollMargin = 900;
    r.hideShortScroll = false;
    return r;
}

// A frame above at 3000 with height 1200 and an OTP frame of 900 give otpTop 4260 and panelHeight
// 5245.
LinPanel linPanel(FrameBox above, int otpHeight) {
    LinPanel p;
    p.otpTop = above.top + above.height + 60;
    p.panelHeight = p.otpTop + otpHeight + 85;
    return p;
}

int scrollMaximum(int panelHeight, int windowHeight, int margin) { return panelHeight - windowHeight + margin; }

WindowLayout windowLayout(int W, int H, int panelWidth, int panelHeight, int listTop, int binWidth) {
    return windowLayout(W, H, panelWidth, panelHeight, listTop, binWidth, LayoutRules());
}

WindowLayout windowLayout(int W, int H, int panelWidth, int panelHeight, int listTop, int binWidth,
                          const LayoutRules &rules) {
    WindowLayout l;
    l.width = std::max(W, std::min(rules.leastWidth, rules.screenWidth));
    l.height = std::max(H, std::min(rules.leastHeight, rules.screenHeight));
    // The halves are placed for at least the log half's least width beside the
    // whole panel; what the window lacks of that comes off the panel's view at
    // the right.
    const int placedWidth = std::max(l.width, rules.logLeastWidth + panelWidth + 600);
    // With a width of 8000, a log minimum of 4000 and a panel of 5000, placedWidth is 9600 and cut
    // 1600: the panel starts at 4100 with 3400 in view, and the bar stands at 7600.
    const int cut = placedWidth - l.width;
    l.panelLeft = placedWidth - panelWidth - 500;
    l.panelViewWidth = std::max(0, panelWidth - cut);
    l.panelScrollsSideways = cut > 0;
    l.logWidth = placedWidth - panelWidth - 600;
    l.logHeight = l.height - 700;
    l.listWidth = l.logWidth - 250;
    l.listHeight = l.height - listTop - 700;
    l.binLeft = l.logWidth - binWidth - 150;
    l.fileSpecWidth = l.listWidth;
    l.upDownLeft[1] = l.logWidth - binWidth - 150;
    l.upDownLeft[0] = l.upDownLeft[1] - 380;
    l.scrollHeight = l.height - 700;
    l.scrollLeft = panelWidth + l.logWidth + 200 - cut;
    const int maximum = scrollMaximum(panelHeight, l.height, rules.scrollMargin);
    if (rules.hideShortScroll) {
        // With the margin of 700 the maximum equals panelHeight - scrollHeight, so a visible bar
        // never gets a negative one.
        l.scrollVisible = panelHeight >= l.scrollHeight;
        l.scrollMaximum = l.scrollVisible ? maximum : 0;
    } else {
        l.scrollVisible = true;
        l.scrollMaximum = std::max(0, maximum);
    }
    return l;
}

} // namespace kxgui::m801
