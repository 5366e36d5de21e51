#pragma once
// The field rows of the register translator without their widgets: each box's
// list, selected position and text, the Vmax unit caption, the Acc boxes'
// colour and the enabled state of every control. The selection handlers and the
// chains they run live here, so the window only mirrors this state and passes
// the user's choices in.
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <span>

namespace kxgui {

class TranslatorRows {
public:
    enum Box : int {
        IrunHex, Irun, IholdHex, Ihold,
        VmaxHex, Vmax, Vmax1, VminHex, Vmin, AccHex, Acc,
        StepModeHex, StepMode, ShaftHex, Shaft, AccShapeHex, AccShape,
        PWMJHex, PWMJ, PWMFHex, PWMF, IBoostHex, IBoost, TstabHex, Tstab,
        MinSamplesHex, MinSamples, AbsThrHex, AbsThr, DelThrHex, DelThr,
        FS2StallEnHex, FS2StallEn, EnDC100Hex, EnDC100, PWMJitterEnHex, PWMJitterEn,
        UV3thrHex, UV3thr, UV1thr,
        BoxCount
    };

    enum Frame : int { MotorFrame, StallFrame, UnderVoltageFrame };

    // One line of the window: caption, code box, value box, unit. A row without
    // caption or code box has nullptr / -1 there.
    struct Row {
        const char *stem;     // names the row's labels
        const char *caption;
        int codeBox;
        int valueBox;
        const char *unit;
        Frame frame;
    };

    struct BoxState {
        QStringList list;
        int pos = -1;  // -1: nothing selected
        QString text;  // what the box shows
    };

    // Colours as the control-property adapter takes them.
    static constexpr qint32 kAccRed = 255;
    static constexpr qint32 kAccNormal = qint32(0x80000009);

    static std::span<const Row> rows();
    static QString boxName(Box b);   // the box's objectName
    static int boxIndex(Box b);      // its control-array index, -1 when none
    static QString boxKey(Box b);    // "name" or "name(index)"
    static QString captionName(const Row &r);
    static QString unitName(const Row &r);
    static QString frameName(Frame f);
    static QString frameCaption(Frame f);
    static constexpr std::array<int, 5> kVariantIndexes = {0, 1, 2, 3, 5};
    static QString variantCaption(int index);

    // The state right after the window loads.
    TranslatorRows();

    const BoxState &box(Box b) const { return m_box[b]; }
    int pos(Box b) const { return m_box[b].pos; }
    const QString &text(Box b) const { return m_box[b].text; }
    const QString &vmaxUnit() const { return m_vmaxUnit; }
    qint32 accColor() const { return m_accColor; }
    int variant() const { return m_variant; }
    // Keyed by boxKey, captionName, unitName and frameName.
    bool isEnabled(const QString &control) const { return m_enabled.value(control, true); }

    // The user picks entry pos of a box's list (out of range: nothing).
    void choose(Box b, int pos);
    // The user picks a chip variant (an element index of the option array).
    void chooseVariant(int index);
    // The window became the frame's active window.
    void activate();

private:
    void select(Box b, int pos);
    void setPos(Box b, int pos);
    void handle(Box b);
    void clear(Box b);
    void fillNumbers(Box b, std::span<const int> values);
    template <size_t N> void fillTexts(Box b, const std::array<std::string_view, N> &texts);
    void stepModeClick();
    void stepModeHexClick();
    void changeVmin();
    void changeAcc();
    void updateMinSamples();
    void applyVariant(int index);
    void setEnabled(const QString &control, bool on) { m_enabled[control] = on; }
    void setRowEnabled(int rowIndex, bool on, bool withUnit);
    static void reportError(const QString &message);

    std::array<BoxState, BoxCount> m_box;
    QString m_vmaxUnit;
    qint32 m_accColor = kAccNormal;
    int m_variant = 0;
    QHash<QString, bool> m_enabled;
};

} // namespace kxgui
