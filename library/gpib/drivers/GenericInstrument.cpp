/*
 * Drives an SCPI instrument through the InstrumentSite it is lent, keeping no state of its own.
 * The site's configured mark decides whether set-up commands go out: configure sends the meter
 * sequence and generate the output load only while the mark is clear, and both then set it.
 * Readings come back through readMeasurement, and only voltmeter replies are parsed and rounded.
 */
#include "gpib/drivers/GenericInstrument.h"

#include "core/runtime/UtiLib.h"
#include "gpib/drivers/InstrumentValues.h"

using namespace kx::instrument;

namespace {

struct AccuracyRow {
    enumMode mode;
    enumAccuracy accuracy;
    // Sent in array order; nullptr fills the second slot when one command is enough, and
    // AccuracyCommands skips it.
    const char *commands[2];
};

constexpr AccuracyRow kAccuracyCommands[] = {
    {mod_Voltmeter, acc_Slow, {"SENSe:VOLTage:DC:RESolution MINimum", "SENSe:VOLTage:NPLCycles 100"}},
    {mod_Voltmeter, acc_Medium, {"SENSe:VOLTage:NPLCycles 10", nullptr}},
    {mod_Voltmeter, acc_Fast, {"SENSe:VOLTage:DC:RESolution MAXimum", "SENSe:VOLTage:NPLCycles 0.2"}},
    {mod_Ammeter, acc_Slow, {"SENSe:CURRent:DC:RESolution MINimum", "SENSe:CURRent:NPLCycles 100"}},
    {mod_Ammeter, acc_Medium, {"SENSe:CURRent:NPLCycles 10", nullptr}},
    {mod_Ammeter, acc_Fast, {"SENSe:CURRent:DC:RESolution MAXimum", "SENSe:CURRent:NPLCycles 0.2"}},
};

QString unitToken(enumUnits units) {
    switch (units) {
    case units_DC: return QStringLiteral("DC");
    case units_AC: return QStringLiteral("AC");
    case units_Ratio: return QStringLiteral("DC:RATio");
    default: return QString();
    }
}

} // namespace

// Scans the table for rows matching both keys, so a mode or accuracy without a row gives an empty
// list.
QStringList GenericInstrument::AccuracyCommands(enumMode mode, enumAccuracy accuracy) {
    QStringList out;
    for (const AccuracyRow &row : kAccuracyCommands) {
        if (row.mode != mode || row.accuracy != accuracy)
            continue;
        for (const char *command : row.commands)
            if (command)
                out << QLatin1String(command);
    }
    return out;
}

// The waits space out the commands, and CONFigure goes first because it resets measurement
// settings such as range and resolution, which the later commands then set. In other modes nothing
// is sent and the mark stays clear.
void GenericInstrument::configure(InstrumentSite &site) {
    if (site.configured())
        return;
    const QString autoRange = onOff(site.autoRange());
    if (site.mode() == mod_Voltmeter) {
        UtiLib::WAITMS(20);
        site.write(QStringLiteral(":CONFigure:VOLTage:") + unitToken(site.units()) + QStringLiteral(" def,def"));
        UtiLib::WAITMS(20);
        site.write(QStringLiteral(":INPut:IMPedance:AUTO ON"));
        UtiLib::WAITMS(100);
        site.write(QStringLiteral(":VOLTage:RANGe:AUTO ") + autoRange);
        UtiLib::WAITMS(100);
        site.applyAccuracy();
        UtiLib::WAITMS(100);
        site.setConfigured();
    } else if (site.mode() == mod_Ammeter) {
        UtiLib::WAITMS(20);
        site.write(QStringLiteral(":CONFigure:CURRent:") + unitToken(site.units()) + QStringLiteral(" def,def"));
        UtiLib::WAITMS(100);
        site.write(QStringLiteral(":CURRent:RANGe:AUTO ") + autoRange);
        UtiLib::WAITMS(20);
        site.applyAccuracy();
        UtiLib::WAITMS(20);
        site.setConfigured();
    }
}

// A voltmeter reply with no leading number gives Empty, while an ammeter reply is passed on as the
// raw text. For example, 1.23456789 V is scaled to 1234567.89, rounded to 1234568 and returned as
// the text of 1.234568.
QVariant GenericInstrument::read(InstrumentSite &site) {
    if (site.mode() == mod_Voltmeter) {
        // Volts to the microvolt.
        if (const QVariant v = numberIn(readMeasurement(site)); v.isValid())
            return text(roundedTo(UtiLib::XValEng(text(v)), 1e6));
        return QVariant();
    }
    if (site.mode() == mod_Ammeter)
        return readMeasurement(site);
    return QVariant();
}

bool GenericInstrument::generate(InstrumentSite &site, QVariant &Value, float &Limitation, bool) {
    bool allSent = true;
    // Five decimals: 0.123456 becomes 12345.6, then 12346, and is sent as 0.12346.
    const QString s = text(roundedTo(singleOf(Value), 1e5));
    if (!site.configured()) {
        allSent = site.write(QStringLiteral("OUTPut:LOAD INFinity")) && allSent;
        site.setConfigured();
    }
    // The write stands left of &&, so this command is sent even when the load command failed;
    // allSent still reports that failure.
    allSent = site.write(QStringLiteral("APPL:DC 0.1 HZ, 0.1 VPP, ") + s + QStringLiteral(" V")) && allSent;
    Limitation = 0;
    return allSent;
}
