#pragma once
// The I2C commander's resize rules, in twips: the command panel keeps its width
// at the right, the log half takes what is left, and the scroll bar reaches the
// part of the panel below the window's bottom.
namespace kxgui::m801 {

struct WindowLayout {
    int width = 0, height = 0;  // the window, enlarged to 15000 x 9500 at least
    int panelLeft = 0;          // frCmd(0)
    int logWidth = 0, logHeight = 0;  // frCmdlog
    int listWidth = 0, listHeight = 0;  // lstLog
    int binLeft = 0;            // cmdBin
    int fileSpecWidth = 0;      // cmbFileSpec
    int upDownLeft[2] = {0, 0}; // cmdUpDown(0), cmdUpDown(1)
    int scrollLeft = 0, scrollHeight = 0;  // VScroll1
    int scrollMaximum = 0;
    bool scrollVisible = false;
};

// W and H: the window's size; panelWidth and panelHeight: frCmd(0)'s; listTop:
// lstLog's top; binWidth: cmdBin's width.
WindowLayout windowLayout(int W, int H, int panelWidth, int panelHeight, int listTop = 1440, int binWidth = 375);

// The scroll bar's maximum that the chip setups write: the part of the panel
// below the window, as a whole number (it may be negative).
int scrollMaximum(int panelHeight, int windowHeight);

} // namespace kxgui::m801
