#pragma once
// The W2TAP window as the test port's session sees it, for tests and
// benchmarks: the boxes and lists as values the caller can set (as a user
// types), and a record of what was shown.
#include "w2tap/W2TAPPanel.h"

#include <QList>
#include <QStringList>

namespace kx::sim {

class SimW2TAPPanel : public W2TAPPanel {
public:
    QStringList statuses;
    QString addressText;
    TextColour addressColour = WindowText;
    QString dataText;
    TextColour dataColour = WindowText;
    int lenBits = 0;
    QString lengthText = QStringLiteral("1");

    QString status() const { return statuses.value(statuses.size() - 1); }

    void SetStatus(const QString &text) override { statuses << text; }
    void SetAddressText(const QString &text) override { addressText = text; }
    void SetAddressColour(TextColour colour) override { addressColour = colour; }
    QString DataText() const override { return dataText; }
    void SetDataText(const QString &text) override { dataText = text; }
    void SetDataColour(TextColour colour) override { dataColour = colour; }
    void ShowFormattedData(const QString &text) override {
        dataText = text;
        dataColour = WindowText;
    }
    int LenBitsIndex() const override { return lenBits; }
    QString LenBitsText() const override {
        static const QStringList texts = {"00", "01", "10", "11"};
        return texts.value(lenBits);
    }
    void SetLenBitsIndex(int index) override { lenBits = index; }
    QString LengthText() const override { return lengthText; }
    void SetLengthText(const QString &text) override { lengthText = text; }
    void SelectFirstEntries() override {
        lenBits = 0;
        lengthText = QStringLiteral("1");
    }
};

} // namespace kx::sim
