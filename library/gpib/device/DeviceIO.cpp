// What a device does with its instrument: the per-type command sequences of a
// reading and an output, the links to controls of other windows, the read-out
// with repeats and ranges, the switch unit's channels, and generation with the
// power feedback loop.
#include "clsDevice.h"
#include "kxTextFile.h"

#include "clsEMCrackHP34970.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "colRanges.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "core/runtime/kxVariant.h"
#include "gpib/device/DevicePanel.h"
#include "gpib/drivers/GenericInstrument.h"
#include "gpib/drivers/InstrumentDriver.h"
#include "gpib/drivers/InstrumentValues.h"
#include "kxClock.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxHostWindow.h"
#include "kxPrompter.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QWidget>
#include <cfloat>
#include <cmath>

namespace {

constexpr long kErrNotSettled = 1001;
constexpr long kErrLoopTimeOut = 1002;
constexpr qint32 kLoopTimeoutMs = 60000;
// Limits in dB for the level that the feedback loop may send; a next level outside them ends the
// loop as not settled.
constexpr double kLowestLevelDb = -144;
constexpr double kHighestLevelDb = 16;
constexpr int kDirectMeterRepeatWaitMs = 100;

using kx::kCrLf;

using kx::instrument::engNumber;
using kx::instrument::numberIn;
using kx::instrument::onOff;
using kx::instrument::singleOf;
using kx::instrument::text;

qint64 nowMs() { return kx::currentClock().nowNs() / 1000000; }

// A direct command as the user wrote it, its line-end marks made characters.
QString withLineEnds(QString command) {
    // The order of the three replacements does not matter: "[CRLF]" contains neither "[CR]" nor
    // "[LF]", since the brackets belong to the marks. A command "READ?[LF]" ends in one line feed.
    command = UtiLib::StrTran(command, QStringLiteral("[CR]"), QStringLiteral("\r"));
    command = UtiLib::StrTran(command, QStringLiteral("[LF]"), QStringLiteral("\n"));
    return UtiLib::StrTran(command, QStringLiteral("[CRLF]"), kCrLf);
}

// Relies on the order of the enum: whatever lies between mod_Voltmeter and mod_ThermoMeter counts
// as a meter, so a mode added in between would become repeatable in ReadValue.
bool isMeterMode(enumMode m) { return (m >= mod_Voltmeter && m <= mod_ThermoMeter) || m == mod_GPIBDirectMeter; }

// A linked control handed to a host window's call, which may hand back another
// one. The call may let events run, in which the control given can end: that
// one is not linked again.
class HandedControl {
public:
    explicit HandedControl(QObject *control) : m_given(control), m_alive(control) {}
    // A different control is accepted as handed back. The same one is accepted only while it still
    // exists, as its address alone does not show that it was destroyed.
    bool linkable(const QObject *handedBack) const { return handedBack != m_given || m_alive; }

private:
    // Used for comparing addresses and not dereferenced, because the object may be gone.
    const QObject *m_given;
    QPointer<QObject> m_alive;
};

} // namespace

// ---- Per-type instrument I/O ------------------------------------------------------------------

// The device as its instrument driver sees it during one call.
class clsDevice::Site final : public InstrumentSite {
public:
    explicit Site(clsDevice &d) : m_d(d) {}

    clsGPIBCore *core() const override { return m_d.m_core; }
    qint16 address() const override { return m_d.m_gpibAdr; }
    QString deviceId() const override { return m_d.m_deviceId; }
    enumMode mode() const override { return m_d.m_mode; }
    enumUnits units() const override { return m_d.m_units; }
    enumAccuracy accuracy() const override { return m_d.m_accuracy; }
    bool autoRange() const override { return m_d.m_autoRangeMode; }
    bool triggered() const override { return m_d.m_initiated; }
    bool configured() const override { return m_d.m_configured; }
    // The mark lasts beyond this one call, since it lives in the device. SetGeneratedValue clears
    // it when the limitation changes.
    void setConfigured() override { m_d.m_configured = true; }
    int powerMeterChannel() const override { return m_d.m_nrvdChannel; }
    void powerMeterChannelRead() override {
        // With the toggle on, each call moves to the other channel, so successive readings
        // alternate between forward and reverse. With it off the channel stays as set.
        if (m_d.m_nrvdToggle)
            m_d.m_nrvdChannel = m_d.m_nrvdChannel == channrvd_B_Reverse ? channrvd_A_Forward : channrvd_B_Reverse;
    }
    bool write(const QString &command) override { return m_d.GPIBWrite(command); }
    void applyAccuracy() override { m_d.ApplyAccuracy(m_d.m_accuracy, m_d.m_mode); }
    void readOwnOutput() override {
        // The rack hears of the value once, when the whole output is done.
        const QScopedValueRollback<bool> quiet(m_d.m_reportReadings, false);
        m_d.ReadValue(true);
    }

private:
    clsDevice &m_d;
};

void clsDevice::chooseDriver() {
    // A type outside the known range is served by the dev_Auxiliary driver, which also keeps the
    // index into m_drivers in bounds.
    const int type = m_deviceType >= 0 && m_deviceType < _dev_Count ? int(m_deviceType) : int(dev_Auxiliary);
    // Each type keeps its driver, so that an instrument's pacing survives a
    // change of type and back.
    auto &slot = m_drivers[size_t(type)];
    if (!slot)
        slot = makeInstrumentDriver(enumSupportedDevices(type), this);
    m_driver = slot.get();
}

// Chooses the driver at first use, so callers need no earlier set-up and get a reference that
// needs no null test.
InstrumentDriver &clsDevice::driver() {
    if (!m_driver)
        chooseDriver();
    return *m_driver;
}

// Takes one reading through the driver: configure, read and, if asked for, release. A kx::Error
// from these steps is shown here and not passed on, so the caller recognises a failure by the
// invalid value it gets back.
QVariant clsDevice::ReadMeterValue(bool ReleaseDeviceAfterRead) {
    if (m_gpibAdr == 0) {
        const bool autoReadOut = panel() && panel()->AutoReadOut();
        kx::prompter().msgBox(QStringLiteral("GPIB address not set yet.") + kCrLf + QStringLiteral("Assign GPIB address first.")
                                  + kCrLf
                                  + (autoReadOut ? QStringLiteral("(Auto readout will be disabled till GPIB address is defined.)")
                                                 : QString()),
                              kx::vbOKOnly, m_deviceId);
        // Auto read-out goes off, as otherwise each automatic reading would bring the same message
        // up again.
        if (panel())
            panel()->SetOption(devopt_AutoReadOut, false);
        return QVariant();
    }
    // Drivers live as long as the device, which outlives its running calls:
    // one whose type changes meanwhile ends the reading with this driver.
    InstrumentDriver &instrument = driver();
    Site site(*this);
    QVariant reading;
    try {
        instrument.configure(site);
        reading = instrument.read(site);
    } catch (const kx::Error &) {
        kx::prompter().msgBox(QStringLiteral("Error reading GPIB device"), kx::vbOKOnly);
        reading = QVariant();
    }
    // Runs after a failed reading too, so an instrument is released whether or not it answered.
    // The release has its own try block, and a failure in it does not discard a reading already
    // taken.
    if (ReleaseDeviceAfterRead) {
        try {
            // The release is that of the type the device has now: a type set
            // while the reading waited decides.
            driver().release(site);
        } catch (const kx::Error &) {
            kx::prompter().msgBox(QStringLiteral("Error reading GPIB device"), kx::vbOKOnly);
        }
    }
    // A reply without a number counts as no reading, and m_lastReadValue then keeps its earlier
    // value.
    const QVariant value = numberIn(reading);
    if (!value.isValid())
        return QVariant();
    const float single = singleOf(value);
    m_lastReadValue = single;
    return single;
}

void clsDevice::ApplyAccuracy(enumAccuracy &Accuracy, enumMode mode) {
    for (const QString &command : GenericInstrument::AccuracyCommands(mode, Accuracy))
        GPIBWrite(command);
}

bool clsDevice::SetGeneratorOutput(QVariant &Value, float Limitation, bool Reset) {
    InstrumentDriver &instrument = driver();
    Site site(*this);
    // The value is out only when every command of its sequence reached the bus.
    bool sent = false;
    try {
        sent = instrument.generate(site, Value, Limitation, Reset);
    } catch (const kx::Error &) {
        kx::prompter().msgBox(QStringLiteral("Error reading GPIB device"), kx::vbOKOnly);
        sent = false;
    }
    // Stored after a failure as well, so SetGeneratedValue compares the next limitation with the
    // one tried last.
    m_limitation = Limitation;
    return sent;
}

bool clsDevice::SendGPIBDirectGeneratorCommand(const QVariant &Value) {
    try {
        // The value goes in before the line-end marks are replaced, so marks inside a text value
        // are converted too. A template "VOLT [VALUE][LF]" with a value whose text is 5 becomes
        // "VOLT 5" and a line feed.
        const QString command = UtiLib::StrTran(GPIBDirectGeneratorCommand(), QStringLiteral("[VALUE]"), text(Value));
        return GPIBWrite(withLineEnds(command));
    } catch (const kx::Error &) {
        kx::prompter().msgBox(QStringLiteral("Error writing GPIB device"), kx::vbOKOnly);
        return false;
    }
}

bool clsDevice::WriteGenericTarget(QVariant &Value) {
    try {
        // The message appears once. The flag set after it is shared with ReadGenericSource, so a
        // missing target reported here also silences the message about a missing source there.
        if (!m_genericTarget && !m_suppresTargetCtrlCheck) {
            kx::prompter().msgBox(QStringLiteral("No target defined for generated numeric value.") + kCrLf
                                      + QStringLiteral("Drag & drop target textbox to generator target field first, please."),
                                  kx::vbOKOnly, m_deviceId);
            m_suppresTargetCtrlCheck = true;
        }
        if (!m_genericTarget)
            return false;
        // Value is overwritten with what the call returns, and that is what the host's callback
        // and then SetGeneratedValue go on with.
        Value = kx::setDefaultCtrlValue(m_genericTarget, Value);
        if (m_externalCallBackEnabled) {
            QObject *target = m_genericTarget;
            const HandedControl given(target);
            try {
                kx::hostWindowOf(target).SetGeneratedValue(target, Value);
            } catch (const kx::Error &e) {
                // Only a host window without this callback is handled here. Other errors go to the
                // outer handler, which shows them and reports the output as failed.
                if (e.number() != kx::errNoSuchMember)
                    throw;
                const QWidget *form = kx::formOf(m_genericTarget);
                kx::prompter().msgBox(e.description() + kCrLf + (form ? form->objectName() : QString())
                                          + QStringLiteral(".SetGeneratedValue(TargetControl,Value)"),
                                      kx::vbOKOnly);
                // The device's own option goes off, so a device file does not keep it on.
                setExternalCallBackEnabled(false);
                // The control was already given the value above, so the output counts as done even
                // without the callback.
                return true;
            }
            if (given.linkable(target))
                setGenericTargetControl(target);
        }
        return true;
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), kx::vbOKOnly, m_deviceId);
        return false;
    }
}

// Takes the value of the linked source control. With callbacks enabled the host window is called
// first and may update the control or hand back another one, so the value must be fetched after
// that call. Without a source the result is invalid, which readingByMode treats as no reading.
QVariant clsDevice::ReadGenericSource() {
    QVariant result;
    const bool autoReadOut = panel() && panel()->AutoReadOut();
    if (!m_genericSource && !m_suppresTargetCtrlCheck) {
        kx::prompter().msgBox(QStringLiteral("No source defined for generic meter.") + kCrLf
                                  + QStringLiteral("Drag & drop source textbox to generic meter source field first, please.")
                                  + kCrLf
                                  + (autoReadOut ? QStringLiteral("(Auto readout will be disabled till source control is defined.)")
                                                 : QString()),
                              kx::vbOKOnly, m_deviceId);
        setAutoReadOutEnabled(false);
        m_suppresTargetCtrlCheck = true;
    }
    if (m_genericSource) {
        try {
            if (m_externalCallBackEnabled) {
                // A local pointer, because the host may redirect it to another control; the link
                // itself changes only through setGenericSourceControl below.
                QObject *source = m_genericSource;
                const HandedControl given(source);
                try {
                    kx::hostWindowOf(source).GenericMeterReadout(source);
                    if (given.linkable(source))
                        setGenericSourceControl(source);
                } catch (const kx::Error &e) {
                    if (e.number() != kx::errNoSuchMember)
                        throw;
                    const QWidget *form = kx::formOf(m_genericSource);
                    kx::prompter().msgBox(e.description() + kCrLf + (form ? form->objectName() : QString())
                                              + QStringLiteral(".GenericMeterReadout(SourceControl)") + kCrLf
                                              + (autoReadOut ? QStringLiteral("(Auto readout and callback will be disabled.)")
                                                             : QString()),
                                          kx::vbOKOnly);
                    setExternalCallBackEnabled(false);
                    setAutoReadOutEnabled(false);
                }
            }
            // Tested again, because the link may have been cleared or its control destroyed while
            // the host's callback ran.
            if (m_genericSource)
                result = kx::getDefaultCtrlValue(m_genericSource);
        } catch (const kx::Error &e) {
            kx::prompter().msgBox(QString::number(e.number()) + QLatin1Char(' ') + e.description(), kx::vbOKOnly,
                                  m_deviceId);
            setAutoReadOutEnabled(false);
            // Passed on, where WriteGenericTarget turns its errors into false. ReadValue does not
            // catch it, so the reading ends there with the exception, and its guard object still
            // clears m_initiated.
            throw;
        }
    }
    return result;
}

QVariant clsDevice::ReadStopWatch() {
    qint64 elapsed = 0;
    // The first call starts the watch, gives a time of about 0 and switches on an automatic
    // read-out every 1000 ms. Later calls only measure from that start, for as long as the state
    // stays at 1.
    if (m_stopWatchState == 0) {
        m_stopWatchStart = nowMs();
        elapsed = nowMs() - m_stopWatchStart;
        m_stopWatchState = 1;
        setAutoReadOutPeriod(1000);
        setAutoReadOutEnabled(true);
    } else {
        elapsed = nowMs() - m_stopWatchStart;
    }
    // The formatter takes a 32-bit number, so the time is held at INT32_MAX milliseconds, a little
    // under 25 days; without the limit the conversion could turn it negative.
    const QString lap = kxGlobals::FormatElapsedMs(qint32(qMin<qint64>(elapsed, INT32_MAX)));
    m_lastReadValue = lap;
    return lap;
}

QString clsDevice::GetSwitchUnitState() {
    QString state;
    // Starts at 1 because channel numbers do, which leaves slot 0 unused. Channels without an
    // equipment name are left out, so without a switch unit the text is empty.
    for (int channel = 1; channel < int(m_switchStates.size()); ++channel) {
        const QString name = m_switchUnit ? m_switchUnit->GetEquipmentName(enumHP34970channels(channel)) : QString();
        if (!name.isEmpty())
            state += name + QLatin1Char('=') + onOff(m_switchStates[size_t(channel)] == 1) + QLatin1Char(' ');
    }
    return state;
}

QVariant clsDevice::GetAbsoluteFeedbackTolerance(const QVariant &Reference, const QVariant &Tolerance) const {
    // As a percentage the tolerance scales with the reference: 5 percent of 20 is 5 * 20 / 100 =
    // 1. Otherwise it is already in the unit of the value and is returned unchanged.
    if (kx::toBoolean(m_feedbackTolerancePercent))
        return double(singleOf(Tolerance)) * double(singleOf(Reference)) / 100;
    return Tolerance;
}

// ---- Read-out --------------------------------------------------------------------------------

void clsDevice::showValue(const QVariant &value, const QVariant &second, const QString &outOfRangeId, bool inProgress) {
    if (panel())
        panel()->ShowValue(value, second, outOfRangeId, inProgress);
}

// Triggers the instrument ahead of the reading, for voltmeters and ammeters in init-fetch mode
// only. m_initiated tells the driver, through Site::triggered(), that a measurement has been
// started; ReadValue clears it again at its end.
void clsDevice::StartMeasurement() {
    const Running running(*this);
    if (!m_initFetchMode || (m_mode != mod_Voltmeter && m_mode != mod_Ammeter))
        return;
    if (m_core)
        m_core->GPIBWrite(m_gpibAdr, QStringLiteral(":INITiate"));
    if (panel())
        panel()->ShowMeasuringMark();
    m_initiated = true;
}

// One raw reading of the device's mode; Empty when there is none.
QVariant clsDevice::readingByMode(bool ReleaseDeviceAfterRead, bool repeated) {
    switch (m_mode) {
    case mod_Voltmeter:
    case mod_Ammeter:
    case mod_Pmeter:
    case mod_ThermoMeter:
        return ReadMeterValue(ReleaseDeviceAfterRead);
    case mod_GenericMeter:
    {
        const QVariant v = ReadGenericSource();
        // The number is only a test here. The control's own content is returned, so that a text
        // with a unit reaches the rack unchanged.
        return numberIn(v).isValid() ? v : QVariant();
    }
    case mod_GPIBDirectMeter: {
        // The pause comes before each query of a repeat series, the first one included; a single
        // reading goes out at once.
        if (repeated)
            UtiLib::WAITMS(kDirectMeterRepeatWaitMs, true);
        const QString command = withLineEnds(GPIBDirectMeterCommand());
        const QString reply = m_core ? m_core->GPIBRead(m_gpibAdr, command) : QString();
        return reply.isEmpty() ? QVariant() : QVariant(reply);
    }
    case mod_StopWatch:
        return ReadStopWatch();
    case mod_SwitchUnit:
        return GetSwitchUnitState();
    default:
        // Modes that measure nothing give back the value last generated, which is invalid as long
        // as there has been none.
        return m_lastGeneratedValue;
    }
}

// Shows the kept value again without the in-progress state that ReadValue had set at its start.
// The invalid return value keeps callers such as runFeedbackLoop from taking the old value for a
// new reading.
QVariant clsDevice::noReading() {
    logentry(QStringLiteral("!!! No reading: the last value (") + text(m_lastReadValue) + QStringLiteral(") is kept"));
    showValue(m_lastReadValue, QVariant(), QString(), false);
    return QVariant();
}

void clsDevice::reportOutOfRange(const QString &rangeId, const QString &firstLine, bool refused) {
    // The host's handler of the message may let events run, in which the range can go.
    const QPointer<clsRange> range = m_ranges ? m_ranges->Item(rangeId) : nullptr;
    logentry(firstLine);
    logentry(QStringLiteral("    Range violated    : ")
             + (range ? range->ListRange(rangelistmode_Literal, false) : QString()));
    if (refused)
        logentry(QStringLiteral("    Value not sent to target (displayed red in input textbox)"));
    // A range already marked as triggered sends no further message. The mark is set only under the
    // single-message option, and only after the rack's handler has returned, when the range may no
    // longer exist; hence the second test of the pointer.
    if (range && m_enableOutOfRangeMessage && !range->Triggered()) {
        if (m_rack)
            m_rack->Member_OutOfRangeMessage(m_deviceId, rangeId, range->RangeSeverity());
        if (m_singleOutOfRangeMessage && range)
            range->setTriggered(true);
    }
}

// Takes one raw reading or a series, judges its number against the ranges, then shows it and
// reports it to the rack. The caller gets the number, or an invalid value if there was no reading.
// The rack gets the raw result, which for a direct meter is the whole reply text.
QVariant clsDevice::ReadValue(bool ReleaseDeviceAfterRead) {
    const Running running(*this);
    // A reading that fetched must not leave the next one fetching, however it ends.
    struct EndOfMeasurement {
        bool &initiated;
        ~EndOfMeasurement() { initiated = false; }
    } endOfMeasurement{m_initiated};

    if (m_rack)
        m_rack->setActiveDeviceid(m_deviceId);
    showValue(m_lastReadValue, QVariant(), QString(), true);
    // A count never set is one reading from now on; the options menu shows it,
    // so that a device file lists it as it lists a count set to one.
    if (m_repeatCount < 1) {
        m_repeatCount = 1;
        mirrorOption(devopt_RepeatCount, false, m_repeatCount);
    }

    // Stop watch, switch unit and generator modes are read once, whatever the repeat count says.
    const bool repeatable = isMeterMode(m_mode) || m_mode == mod_GenericMeter;
    QVariant result;
    if (repeatable && m_repeatCount > 1) {
        int good = 0;
        float sum = 0, minimum = 0, maximum = 0, last = 0;
        for (int i = 1; i <= m_repeatCount; ++i) {
            // The release flag applies to each reading of the series, not just to the last one.
            const QVariant r = readingByMode(ReleaseDeviceAfterRead, true);
            // Failed readings are left out and not repeated. With a count of 5 and two failures,
            // the average is taken over 3 values; only a series without one good reading counts as
            // no reading.
            if (!r.isValid())
                continue;
            last = singleOf(r);
            // The first good reading sets both bounds. Starting from 0 instead, the minimum of
            // positive readings would stay 0.
            if (good == 0)
                minimum = maximum = last;
            sum += last;
            minimum = qMin(minimum, last);
            maximum = qMax(maximum, last);
            ++good;
        }
        if (good == 0)
            return noReading();
        // For good readings of 2, 4 and 9 the average is 15 / 3 = 5, the minimum 2 and the maximum
        // 9. Any other setting returns the last good reading, here also 9.
        switch (m_repeatReturnMode) {
        case devoptrep_Average: result = sum / float(good); break;
        case devoptrep_Minimum: result = minimum; break;
        case devoptrep_Maximum: result = maximum; break;
        default: result = last; break;
        }
    } else {
        result = readingByMode(ReleaseDeviceAfterRead, false);
        if (!result.isValid())
            return noReading();
    }

    QString outOfRangeId;
    // A raw text (line ends, a unit) is judged by its number.
    const float single = singleOf(result);
    // Both calls get the same single-precision number that is stored below, so the range verdict
    // and the kept value cannot differ by rounding.
    if (m_ranges) {
        outOfRangeId = m_ranges->OutOfRangeId(single);
        m_ranges->BackInRange(single);
    }
    m_lastReadValue = single;
    if (!outOfRangeId.isEmpty())
        reportOutOfRange(outOfRangeId,
                         QStringLiteral("!!! Value out of range: Source ") + m_deviceId + QStringLiteral(" Value=")
                             + text(result),
                         false);
    // The texts of these modes say more than their number.
    const bool textual = m_mode == mod_GPIBDirectMeter || m_mode == mod_StopWatch || m_mode == mod_SwitchUnit;
    showValue(textual ? result : QVariant(m_lastReadValue), QVariant(), outOfRangeId, false);
    if (m_rack && m_reportReadings)
        m_rack->Member_NewValue(m_deviceId, result);
    return m_lastReadValue;
}

// ---- Switch unit --------------------------------------------------------------------------------

clsDevice *clsDevice::rackDevice(const QString &id) const {
    // Throws where there is no rack or no such device, so the fixed sequences in SwitchOnOff and
    // the feedback loop can use the result without a null test.
    clsDevice *d = m_rack ? m_rack->Item(id) : nullptr;
    if (!d)
        throw kx::Error(kx::errObjectNotSet, kx::Error::runtimeDescription(kx::errObjectNotSet), m_deviceId);
    return d;
}

void clsDevice::switchChannel(enumHP34970channels Channel, bool &Value) {
    // The driver is told the rack device at the address of the channel's
    // instrument; channel 8 is the generator's RF output.
    QString id;
    const enumHP34970channels instrument = Channel == HP34970Channel_RFVirtual ? HP34970Channel_MainsSMTGenerator : Channel;
    // Only these three instruments are looked up by the address entered in the panel. For other
    // channels, or without a panel or rack, the id stays empty.
    if (panel() && m_rack
        && (instrument == HP34970Channel_MainsAmp || instrument == HP34970Channel_MainsNRVDPmeter
            || instrument == HP34970Channel_MainsSMTGenerator))
        id = text(m_rack->GetDeviceIdByGPIBAdr(kx::toInteger(panel()->GetGPIBAdrSwitch(instrument))));
    qint16 adr = m_gpibAdr;
    m_switchUnit->HP34970_Switch(adr, Channel, Value, 0, id);
}

// Brings one channel to the wanted state, together with the steps that belong to it, and returns
// early if the recorded state already matches. The new state is recorded and shown only after the
// whole sequence has run, so an exception on the way leaves the record as it was.
void clsDevice::SwitchOnOff(enumHP34970channels Channel, bool Value) {
    const Running running(*this);
    if (Channel < 1 || Channel >= int(m_switchStates.size()))
        throw kx::Error(kx::errSubscriptOutOfRange, QStringLiteral("Subscript out of range"), m_deviceId);
    // Stops a second call for the channel that is being switched right now. A nested call for
    // another channel gets through, which the RF steps below need; the rollback then restores the
    // outer channel as the busy one.
    if (Channel == m_switchBusyChannel)
        return;
    if (m_switchStates[size_t(Channel)] == (Value ? 1 : 0))
        return;
    if (!m_switchUnit)
        return;
    const QScopedValueRollback<int> busy(m_switchBusyChannel, Channel);

    // Starts the bus in normal mode and with the log suppressed, whatever was set before. GPIBInit
    // throws while a transfer is in progress, and then nothing is switched.
    if (m_core)
        m_core->GPIBInit(false, true);
    switch (Channel) {
    case HP34970Channel_MainsAmp:
        // The RF output goes off before the amplifier loses its mains. The nested call returns at
        // once when RF is recorded as off already.
        if (!Value)
            SwitchOnOff(HP34970Channel_RFVirtual, false);
        switchChannel(Channel, Value);
        break;
    case HP34970Channel_MainsNRVDPmeter:
        switchChannel(Channel, Value);
        // Once the meter has power, both of its devices are read, so that each shows a value taken
        // after switching on.
        if (Value) {
            rackDevice(QStringLiteral("NRVD_F"))->ReadValue(true);
            rackDevice(QStringLiteral("NRVD_R"))->ReadValue(true);
        }
        break;
    case HP34970Channel_MainsSMTGenerator:
        if (!Value)
            SwitchOnOff(HP34970Channel_RFVirtual, false);
        switchChannel(Channel, Value);
        if (Value) {
            rackDevice(QStringLiteral("SMT_F"))->SetGeneratedValue(1000000);
            clsDevice *power = rackDevice(QStringLiteral("SMT_P"));
            // The start value depends on the unit: in watts 0 means no power, whereas 0 dB would
            // be a real level, so the other units start at -144, the lowest level the feedback
            // loop allows.
            power->SetGeneratedValue(power->mode() == mod_generatorP && power->Units() == units_PowerW ? 0 : -144);
        }
        break;
    default:
        switchChannel(Channel, Value);
        break;
    }
    m_switchStates[size_t(Channel)] = Value ? 1 : 0;
    if (panel())
        panel()->ShowSwitchStates(m_switchStates);
}

// ---- Generation ----------------------------------------------------------------------------------

bool clsDevice::runFeedbackLoop(const QVariant &Value, QVariant &level, float Limitation, bool Reset) {
    // Reads the feedback meter, compares it with the wanted value and repeats until the deviation
    // is within tolerance. Only in watts does it send new output, raising level step by step from
    // the start level; in other modes it waits for the meter to arrive at the value. Returns true
    // when settled and false when it gave up. level is changed in place and ends as the last one
    // computed.
    const bool powerInWatts = m_mode == mod_generatorP && m_units == units_PowerW;
    // Signs are dropped here and from the reading below, so a meter that shows the value with the
    // opposite sign still confirms it.
    const double wanted = std::fabs(double(singleOf(Value)));
    double feedback = 0, deviation = 0, previous = 0;
    QVariant feedbackReading;
    // Worked out anew at each use, because events run between passes and the tolerance settings
    // may change meanwhile.
    const auto tolerance = [&] { return double(singleOf(GetAbsoluteFeedbackTolerance(Value, m_feedbackTolerance))); };
    const auto warnNotSettled = [&] {
        if (!m_core)
            return;
        m_core->logentry(QStringLiteral("WARNING: Feedback generator non-convergency detected.") + kCrLf
                             + QStringLiteral("         Generator:      ") + m_deviceId + QStringLiteral(" = ") + text(Value)
                             + kCrLf + QStringLiteral("         Feedback meter: ") + m_feedbackMeterId
                             + QStringLiteral("; current diff = ") + text(deviation) + QStringLiteral("; previous diff=")
                             + text(previous) + kCrLf + QStringLiteral("         Tolerance:      ")
                             + text(m_feedbackTolerance) + QStringLiteral("         Start attn:     ")
                             + text(m_feedbackStartAttenuation),
                         true);
    };
    for (;;) {
        qint64 start = nowMs();
        try {
            int pass = 0;
            double step = 0;
            m_loopTimeoutMs = kLoopTimeoutMs;
            for (;;) {
                feedbackReading = rackDevice(m_feedbackMeterId)->ReadValue(true);
                // A meter without a reading cannot confirm anything.
                if (!feedbackReading.isValid())
                    throw kx::Error(kErrNotSettled, QStringLiteral("No feedback reading"), m_deviceId);
                feedback = double(singleOf(feedbackReading));
                deviation = std::fabs(wanted - std::fabs(feedback));
                if (deviation < tolerance())
                    break;
                // A deviation more than half as large again as the one before ends the loop. After
                // 2, a deviation of 3.5 exceeds 3 and counts as divergence, while 2.9 goes on. The
                // first pass has nothing to compare with.
                if (pass > 0 && deviation > 1.5 * previous)
                    throw kx::Error(kErrNotSettled, QStringLiteral("Divergence"), m_deviceId);
                previous = deviation;
                ++pass;
                if (powerInWatts) {
                    // A reading of 0 gives no dB deviation: the last step is scaled again.
                    if (wanted != 0 && feedback != 0)
                        step = 10 * std::log10(wanted / std::fabs(feedback));
                    // Damps the step, most strongly in the early passes. With 10 W wanted and 1 W
                    // read, the deviation is 10 dB; a factor of 2 leaves 10 * (1 - 1/2) = 5 dB in
                    // pass 1 and would leave three quarters of the deviation in pass 2. pass is at
                    // least 1 here.
                    step = step * (1 - 1 / (double(m_feedbackFactor) * pass));
                    // A feedback factor of 0 divides by zero and makes the step infinite or not a
                    // number; 10 dB is used in that case.
                    if (!std::isfinite(step))
                        step = 10;
                    // Negative steps end the loop as well, so the level is not lowered here. With
                    // 1 W wanted, 2 W read and a factor of 2, the step is about -1.5 dB; the check
                    // after the loop then decides whether the deviation is acceptable.
                    if (step < 0.01)
                        break;
                    // Levels are kept to hundredths of a dB: -40 plus a step of 5.268 gives
                    // -34.732, which is rounded to -34.73.
                    const double next = kx::roundHalfEven((double(singleOf(level)) + step) * 100) / 100;
                    level = next;
                    if (m_core)
                        m_core->logentry(QStringLiteral("Pass=") + QString::number(pass) + QStringLiteral("; Feedbackvalue=")
                                         + text(feedbackReading) + GetUnitsLiteral()
                                         + QStringLiteral("; next generated dBValue=") + text(level));
                    // Checked before sending, so a level beyond the limits does not reach the
                    // generator, although the log line above already names it.
                    if (next < kLowestLevelDb || next > kHighestLevelDb)
                        throw kx::Error(kErrNotSettled, QStringLiteral("Level out of reach"), m_deviceId);
                    SetGeneratorOutput(level, Limitation, Reset);
                }
                // Lets pending events run between passes, so the window keeps responding during a
                // loop that can last up to a minute.
                kx::currentClock().waitForEvents(0);
                // An elapsed time limit only leaves the loop; the check after it decides whether
                // the value has settled. The deviation tested here was measured before the level
                // just sent, so a new level is judged in the next pass.
                if (nowMs() >= start + m_loopTimeoutMs || deviation <= tolerance())
                    break;
            }
            if (deviation > tolerance())
                throw kx::Error(kErrNotSettled, QStringLiteral("Not settled"), m_deviceId);
        } catch (const kx::Error &e) {
            if (e.number() == kErrNotSettled) {
                warnNotSettled();
                return false;
            }
            // Other errors, such as a feedback meter id that the rack does not know, go on to the
            // caller.
            if (e.number() != kErrLoopTimeOut)
                throw;
            const QString message = QStringLiteral("WARNING: Feedback generator din't convergate within ")
                + text(m_loopTimeoutMs / 1000) + QStringLiteral("[s]") + kCrLf + QStringLiteral("[TAB]Generator:      ")
                + m_deviceId + QStringLiteral(" = ") + text(Value) + kCrLf + QStringLiteral("[TAB]Feedback meter: ")
                + m_feedbackMeterId + QStringLiteral(" = ") + text(feedbackReading) + QStringLiteral("; diff=")
                + text(double(singleOf(Value)) - feedback) + kCrLf + QStringLiteral("[TAB]Tolerance:      ")
                + text(m_feedbackTolerance) + QStringLiteral("[TAB]Start attn:     ") + text(m_feedbackStartAttenuation);
            if (m_core)
                m_core->logentry(QString(message).replace(QStringLiteral("[TAB]"), QString(9, QLatin1Char(' '))), true);
            const int answer = kx::prompter().msgBox(message + kCrLf + kCrLf + QStringLiteral("Restart ")
                                                         + QString::number(m_loopTimeoutMs) + QStringLiteral("[ms] timeout?"),
                                                     kx::vbOKCancel | kx::vbExclamation, m_deviceId);
            if (answer == kx::vbOK)
                continue;
            return false;
        }
        if (m_core)
            m_core->logentry(QStringLiteral("Generator ") + m_deviceId + QStringLiteral(" = ") + text(Value)
                             + QStringLiteral("; Feedback meter ") + m_feedbackMeterId + QStringLiteral(" settled to ")
                             + text(feedbackReading) + GetUnitsLiteral() + QStringLiteral("; Settling time=")
                             + QString::number(nowMs() - start) + QStringLiteral("[ms]") + QStringLiteral("; Last deviation=")
                             + text(deviation) + QStringLiteral("; Tolerance=") + text(m_feedbackTolerance)
                             + (kx::toBoolean(m_feedbackTolerancePercent) ? QStringLiteral("%") : GetUnitsLiteral()));
        return true;
    }
}

// Checks the range, waits for the key if asked to, sends the value by mode, runs the feedback loop
// and then shows and reports the outcome. m_lastGeneratedValue changes when the instrument took
// the value. m_lastReadValue and the report to the rack also need the value to have settled, so a
// host does not hear of one that was merely sent.
void clsDevice::SetGeneratedValue(const QVariant &Value, float Limitation, bool Reset, bool, bool SuppressWaitForKey) {
    const Running running(*this);
    if (m_rack)
        m_rack->setActiveDeviceid(m_deviceId);
    // A value given as text is judged by the number it will be sent as.
    const QString outOfRangeId = m_ranges ? m_ranges->OutOfRangeId(engNumber(Value)) : QString();
    showValue(Value, Limitation, QString(), true);

    // In this mode the first call only shows the value and returns. The next call, or one with
    // SuppressWaitForKey, goes on and sends the value it was itself given, not the one from the
    // first call.
    if (m_waitForKey && !m_waitingForKey && !SuppressWaitForKey) {
        if (panel())
            panel()->ShowWaitingValue(Value);
        m_waitingForKey = true;
        if (m_rack && m_reportOutputs)
            m_rack->Member_DeviceIsWaitingForKey(m_deviceId, true);
        return;
    }
    // Comes before the range check, so a value that is then refused also ends the waiting state.
    if (m_waitingForKey) {
        m_waitingForKey = false;
        if (m_rack && m_reportOutputs)
            m_rack->Member_DeviceIsWaitingForKey(m_deviceId, false);
    }

    if (!outOfRangeId.isEmpty()) {
        // Refused: logged and shown in red, never sent nor reported as generated.
        reportOutOfRange(outOfRangeId,
                         QStringLiteral("!!! Value out of range: Target ") + m_deviceId + QStringLiteral(" Value=") + text(Value),
                         true);
        showValue(Value, QVariant(), outOfRangeId, false);
        Show();
        return;
    }

    QVariant value = Value;
    showValue(value, Limitation, QString(), true);
    // Kept so that it can be put back if the output fails. The new value is already in place while
    // the driver works, because a generator that reads back through Site::readOwnOutput gets
    // m_lastGeneratedValue.
    const QVariant setPointBefore = m_lastGeneratedValue;
    m_lastGeneratedValue = value;
    // With a new limitation the set-up no longer fits, so the driver finds the device unconfigured
    // at its next call.
    if (Limitation != m_limitation)
        m_configured = false;
    m_limitation = Limitation;

    bool output = false;
    QVariant level;
    switch (m_mode) {
    case mod_BinValueGenerator:
        output = WriteGenericTarget(value);
        break;
    case mod_GeneratorV:
    case mod_GeneratorI:
    case mod_GeneratorF:
    case mod_generatorP:
    case mod_ThermoGenerator:
        if (m_mode == mod_generatorP && m_units == units_PowerW) {
            // The start level is 0 dB or below whichever sign the attenuation was entered with: 40
            // and -40 both give -40. The wanted watts are not sent themselves; the feedback loop
            // approaches them from this level.
            level = -std::fabs(m_feedbackStartAttenuation);
            if (m_core)
                m_core->logentry(QStringLiteral("Power setup itteration begins: dBValue=") + text(level));
            output = SetGeneratorOutput(level, Limitation, Reset);
        } else {
            output = SetGeneratorOutput(value, Limitation, Reset);
        }
        break;
    case mod_GPIBDirectGenerator:
        output = SendGPIBDirectGeneratorCommand(value);
        break;
    case mod_TstreamerDirect: {
        // The control reports its own trouble and hands back the set point that
        // holds: the limited one, or the one from before this call when the unit
        // could not be brought there, so that a refused or unreached temperature
        // is never shown or reported as the set point.
        QObject *box = Form() ? kxGlobals::GetCtrlByName(Form(), QStringLiteral("chkTP042Apolarity")) : nullptr;
        qint16 polarity = box ? qint16(kx::toNumber(kx::getCtrlProperty(box, QStringLiteral("Value")))) : qint16(0);
        const QPointer<clsDevice> self(this);
        // The earlier set point is put back before the control runs, so whoever looks at the
        // device in the meantime does not find a temperature that has not been reached.
        m_lastGeneratedValue = setPointBefore;
        RunTP042AControl(value, polarity);
        // The device can be destroyed during that call, and then no member may be touched any
        // more, not even to show a result.
        if (!self)
            return;
        output = true;
        break;
    }
    default:
        // Meters, the stop watch and the switch unit generate nothing.
        break;
    }
    // A value that did not reach the instrument was not generated.
    m_lastGeneratedValue = output ? value : setPointBefore;

    // Without a feedback meter there is nothing to wait for, and an output that went through
    // counts as settled. The loop is given the value as sent, which may differ from the one passed
    // in.
    bool settled = true;
    if (output && !m_feedbackMeterId.isEmpty())
        settled = runFeedbackLoop(value, level, Limitation, Reset);
    // In watts without a feedback meter only the start level went out: what
    // power that gives is not known.
    const bool levelOnly = output && level.isValid() && m_feedbackMeterId.isEmpty();
    if (levelOnly)
        logentry(QStringLiteral("!!! Value ") + text(Value)
                 + QStringLiteral(" not applied: without a feedback meter only the start level ") + text(level)
                 + QStringLiteral(" dB was set"));
    else if (!output && IsGenerator())
        logentry(QStringLiteral("!!! Value ") + text(Value)
                 + QStringLiteral(" not applied: the instrument did not take it"));

    // All three must hold: the instrument took the value, the feedback meter, if there is one,
    // confirmed it, and it was more than the start level of a power setting.
    const bool applied = output && settled && !levelOnly;
    if (applied) {
        m_lastReadValue = value;
        showValue(value, Limitation, QString(), false);
    } else if (IsGenerator()) {
        // Red, as a value not yet applied.
        showValue(Value, Limitation, QString(), true);
    } else {
        // Nothing was generated: the device still shows what it read last.
        showValue(m_lastReadValue, QVariant(), QString(), false);
    }
    Show();
    // Last of all, after the display is up to date. The rack hears of applied values only, and
    // m_lastReadValue at this point is the value as sent, with any limit already worked in.
    if (applied && m_rack && m_reportOutputs)
        m_rack->Member_NewValue(m_deviceId, m_lastReadValue);
}
