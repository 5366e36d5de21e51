#pragma once
// The commanders' resize rules, in twips: the command panel keeps its width
// at the right, the log half takes what is left, and the scroll bar reaches the
// part of the panel below the window's bottom. The two windows differ in the
// margin the scroll range leaves and in whether a short panel hides the bar.
// A window may be as small as its parts need with their scroll bars: below the
// log half's least width the log half keeps it and the panel's view gets
// narrower, scrolling the panel sideways; lower, the log half and the scroll
// bar get shorter.
#include <limits>

namespace kxgui::m801 {

struct WindowLayout {
    int width = 0, height = 0;  // the window, enlarged to its least size at least
    int panelLeft = 0;          // frCmd(0)
    int panelViewWidth = 0;     // the part of the panel in view, beside the scroll bar
    bool panelScrollsSideways = false;  // the view is narrower than the panel
    int logWidth = 0, logHeight = 0;  // frCmdlog
    int listWidth = 0, listHeight = 0;  // lstLog
    int binLeft = 0;            // cmdBin
    int fileSpecWidth = 0;      // cmbFileSpec
    int upDownLeft[2] = {0, 0}; // cmdUpDown(0), cmdUpDown(1)
    int scrollLeft = 0, scrollHeight = 0;  // VScroll1
    int scrollMaximum = 0;
    bool scrollVisible = false;
};

struct LayoutRules {
    int scrollMargin = 700;      // the scroll maximum is panel height - window height + this
    bool hideShortScroll = true; // the bar hides (maximum 0) when the panel fits
    int logLeastWidth = 0;       // what the log half's controls need
    // The window's least size; a smaller one is enlarged to it.
    int leastWidth = 0, leastHeight = 0;
    // The largest window the screen leaves room for; below the least size it
    // is the least the window gets.
    int screenWidth = std::numeric_limits<int>::max();
    int screenHeight = std::numeric_limits<int>::max();
};
// The LIN commander's: margin 900, the bar always shown and its maximum never
// below 0 (a tall window leaves the panel at the top).
LayoutRules linLayoutRules();

// W and H: the window's size; panelWidth and panelHeight: frCmd(0)'s; listTop:
// lstLog's top; binWidth: cmdBin's width.
WindowLayout windowLayout(int W, int H, int panelWidth, int panelHeight, int listTop = 1440, int binWidth = 375);
WindowLayout windowLayout(int W, int H, int panelWidth, int panelHeight, int listTop, int binWidth,
                          const LayoutRules &rules);

// The LIN commander's panel after a chip setup: the OTP frame frCmd(1) lies 60
// below the frame above it (frCmd(9) for the 51801, frSetPosParam for the
// others) and the panel ends 85 below the OTP frame.
struct FrameBox {
    int top = 0, height = 0;
};
struct LinPanel {
    int otpTop = 0;
    int panelHeight = 0;
};
LinPanel linPanel(FrameBox above, int otpHeight);

// The scroll bar's maximum that the chip setups write: the part of the panel
// below the window, as a whole number (it may be negative).
int scrollMaximum(int panelHeight, int windowHeight, int margin = 700);

} // namespace kxgui::m801
