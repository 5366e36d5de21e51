#pragma once
// What the test port's session shows on its window and reads back from it:
// the status line, the address box, the data box, the length-code list and
// the byte-count list. The window implements it; tests fake it
// (sim/SimW2TAPPanel.h). The data box and the length-code list are read
// back because the user edits them.
#include <QString>

class W2TAPPanel {
public:
    virtual ~W2TAPPanel() = default;

    // Text colours of the entry boxes.
    enum TextColour { WindowText, ReadColour, WrittenColour };

    virtual void SetStatus(const QString &text) = 0;

    // txtAddr.
    virtual void SetAddressText(const QString &text) = 0;
    virtual void SetAddressColour(TextColour colour) = 0;

    // txtData: its text, a text set as it stands, and a formatted text shown in
    // the window-text colour with the caret after its last character.
    virtual QString DataText() const = 0;
    virtual void SetDataText(const QString &text) = 0;
    virtual void SetDataColour(TextColour colour) = 0;
    virtual void ShowFormattedData(const QString &text) = 0;

    // cboLenBits: the entry selected (the length code) and its text.
    virtual int LenBitsIndex() const = 0;
    virtual QString LenBitsText() const = 0;
    virtual void SetLenBitsIndex(int index) = 0;
    // cboLength: its text.
    virtual QString LengthText() const = 0;
    virtual void SetLengthText(const QString &text) = 0;
    // Both lists back at their first entries, without their click handlers.
    virtual void SelectFirstEntries() = 0;
};
