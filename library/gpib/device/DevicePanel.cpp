/*
 * Maps a mode and unit pair to a bracketed unit text, or to an empty string where the pair has
 * none.
 */
#include "gpib/device/DevicePanel.h"

QString DevicePanel::UnitsCaption(int mode, int unit) {
    switch (mode) {
    case mod_Voltmeter:
    case mod_Ammeter: {
        // Only this letter differs between the two modes: mod_Ammeter with units_AC gives "[~A]".
        const QString q = mode == mod_Voltmeter ? QStringLiteral("V") : QStringLiteral("A");
        if (unit == units_DC)
            return QStringLiteral("[=") + q + ']';
        if (unit == units_AC)
            return QStringLiteral("[~") + q + ']';
        if (unit == units_Ratio)
            return QStringLiteral("[%") + q + ']';
        return QString();
    }
    case mod_Pmeter:
    case mod_generatorP:
        // A unit other than these two gives an empty string.
        return unit == units_PowerW ? QStringLiteral("[W]") : unit == units_PowerdB ? QStringLiteral("[dB]") : QString();
    case mod_ThermoMeter:
    case mod_ThermoGenerator:
        // The unit argument has no effect from here on.
        return QStringLiteral("[C]");
    case mod_GeneratorF:
        return QStringLiteral("[Hz]");
    default:
        return QString();
    }
}
