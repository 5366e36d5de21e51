// The rack's device configuration file (".kxD"): SaveDevices writes every
// device with its record, sections, options and ranges; LoadDevices creates the
// devices of a file again. Items and lines are those of DeviceFileFormat.h.
#include "colGPIBDevices.h"

#include "clsGPIBCore.h"
#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "kxTextFile.h"
#include "core/runtime/kxVariant.h"
#include "gpib/rack/DeviceFileFormat.h"
#include "gpib/rack/DevicesWindow.h"
#include "kxBusyPointer.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QDateTime>
#include <QLocale>
#include <QScopedValueRollback>
#include <QWidget>
#include <cmath>
#include <functional>
#include <limits>

namespace df = kx::devicefile;

namespace {

using kx::kCrLf;
const QString kLoadTitle = QStringLiteral("colGPIBDevices/LoadDevices");

QString line(const QVariantList &items) { return df::statement(items); }
QString text(const QString &t) { return df::statement({t}); }

// 75 with the reason a file could not be read or written.
kx::Error accessError(const QString &reason, const QString &source = QString()) {
    return kx::Error(kx::errPathFileAccess,
                     kx::Error::runtimeDescription(kx::errPathFileAccess) + QStringLiteral(" (") + reason
                         + QLatin1Char(')'),
                     source);
}

// ---- Writing --------------------------------------------------------------------------

const QString kColumns = QStringLiteral(
    "DeviceID,Name,Type,Accuracy,GPIBAdr,Mode,Units,InitFetch,AutoRange,Suppress log,Auto readout,Auto readout "
    "period,External callback,SourceCtrlParentName,SourceCtrlName,TargetCtrlParentName,TargetCtrlName,"
    "WaitForKey, EnableOutOfRangeMessage, EMCChannelNRVD,"
    "GeneratorFModulationFrequency, GeneratorFModulationFrequency, GeneratorFModulationDepth");

QString fileHead(const QVariant &description) {
    QString out;
    out += text(df::kFormatKey + QLatin1Char(':')
                + QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    out += text(QStringLiteral("'This file can be reloaded into kxLib Devices to reproduce device configuration"));
    out += text(QStringLiteral("'or can be imported to MSExcel (set Delimiter=coma character and String "
                               "Separator=None) to get it readable."));
    out += text(df::kDescriptionKey + QLatin1Char(':') + UtiLib::XToCInvariant(description));
    out += text(df::kColumnsKey + QLatin1Char(':'));
    out += text(kColumns);
    out += text(df::kDataKey + QLatin1Char(':'));
    return out;
}

QString deviceBlock(clsDevice &d) {
    QString out = line({});
    out += text(QStringLiteral("[BEGIN DEVICE]"));
    QObject *source = d.GenericSourceControl();
    QObject *target = d.GenericTargetControl();
    out += line({d.DeviceId(), d.DeviceName(), int(d.DeviceType()), int(d.Accuracy()), d.GPIBAdr(), int(d.mode()),
                 int(d.Units()), d.InitFetchMode(), d.AutoRangeMode(), d.SuppressLog(), d.AutoReadOutEnabled(),
                 d.AutoReadOutPeriod(), d.ExternalCallBackEnabled(), kxGlobals::DescribeCtrlParent(source),
                 kxGlobals::DescribeCtrl(source), kxGlobals::DescribeCtrlParent(target),
                 kxGlobals::DescribeCtrl(target), d.WaitForKey(), d.EnableOutOfRangeMessage(),
                 qint32(d.EMCChannelNRVD())});
    switch (d.mode()) {
    case mod_GeneratorF:
        out += text(QStringLiteral("[BEGIN MODULATION]"));
        out += line({int(d.GeneratorFModulationType()), d.GeneratorFModulationFrequency(),
                     d.GeneratorFModulationDepth()});
        out += text(QStringLiteral("[END MODULATION]"));
        break;
    case mod_generatorP: {
        const bool percent = kx::toBoolean(d.FeedBackTolerancePercent());
        out += text(QStringLiteral("[BEGIN FEEDBACK TOLERANCE]"));
        out += line({d.FeedBackTolerance(), percent ? QStringLiteral("[%]") : d.GetUnitsLiteral()});
        out += line({d.FeedbackFactor(), QStringLiteral("devdB=devdB*(1-1/(K*Pass)); K[1..50] (1=conservative "
                                                        "target step approach, 50=aggressive)")});
        out += line({d.FeedbackStartAttenuation(),
                     QStringLiteral("Attenuation [dB] used as a start value for power-seek iteration")});
        out += text(QStringLiteral("[END FEEDBACK TOLERANCE]"));
        break;
    }
    case mod_GPIBDirectMeter:
        out += text(QStringLiteral("[BEGIN GPIB DIRECT METER COMMAND]"));
        out += text(d.GPIBDirectMeterCommand());
        out += text(QStringLiteral("[END GPIB COMMAND]"));
        break;
    case mod_GPIBDirectGenerator:
        out += text(QStringLiteral("[BEGIN GPIB DIRECT GENERATOR COMMAND]"));
        out += text(d.GPIBDirectGeneratorCommand());
        out += text(QStringLiteral("[END GPIB COMMAND]"));
        break;
    default:
        break;
    }
    out += text(QStringLiteral("[BEGIN OPTIONS]"));
    out += df::spanningStatement(d.GetOptionList(devopt_ListEnabledOnly).toString());
    out += text(QStringLiteral("[END OPTIONS]"));
    if (d.Ranges()->Count() > 0) {
        out += text(QStringLiteral("[BEGIN RANGES]"));
        out += df::spanningStatement(d.Ranges()->ListRanges(rangelistmode_Normal).toString());
        out += text(QStringLiteral("[END RANGES]"));
    }
    out += text(QStringLiteral("[END DEVICE]"));
    return out;
}

// ---- Reading --------------------------------------------------------------------------

// A number that must name one of count entries (device type, mode, units,
// accuracy): one beyond them would reach past the panel's tables, so it does
// not convert.
auto listed(int count) {
    return [count](const QString &field) {
        const qint16 v = df::toInteger(field);
        if (v < 0 || v >= count)
            kx::Error::raise(kx::errTypeMismatch, QStringLiteral("colGPIBDevices/LoadDevices"));
        return v;
    };
}

// Thrown to end loading; normal when the file ended.
struct LoadEnded {
    bool normal;
};

class DeviceFileReader {
public:
    // Puts a device of the rack at a 0-based place.
    using PlaceAt = std::function<void(clsDevice *, qsizetype)>;

    DeviceFileReader(colGPIBDevices &rack, clsGPIBCore *core, QString path, QStringList lines, kx::BusyPointer &pointer,
                     PlaceAt placeAt)
        : m_rack(rack), m_core(core), m_path(std::move(path)), m_lines(std::move(lines)), m_pointer(pointer),
          m_placeAt(std::move(placeAt)) {}

    // Finds the format line and the description line; the description. Ends
    // loading when the file is none.
    QString readDescription();
    // Finds the data mark; ends loading when the file has no devices.
    void readDataMark();
    // Creates the devices of the file until it ends.
    void readDevices();
    bool changedRack() const { return m_changed; }
    void noteChanged() { m_changed = true; }

private:
    bool atEnd() const { return m_pos >= m_lines.size(); }
    // The next line; the end of the file ends loading normally.
    QString next() {
        if (atEnd())
            throw LoadEnded{true};
        return m_lines.at(m_pos++);
    }
    // Reads lines up to one whose head key is key; its rest. Ends loading
    // with the message when the file ends first or that line is its last.
    QString findHead(const QString &key, const QString &missing);
    [[noreturn]] void fail(const QString &message) {
        m_pointer.off();
        kx::prompter().msgBox(message, kx::vbOKOnly);
        throw LoadEnded{false};
    }

    // A field that does not convert: the syntax message, once per load.
    void syntaxError();
    // Runs one assignment; a type mismatch is reported and the assignment skipped.
    template <typename Fn>
    void assign(Fn fn) {
        try {
            fn();
        } catch (const kx::Error &e) {
            if (e.number() != kx::errTypeMismatch && e.number() != kx::errOverflow)
                throw;
            syntaxError();
        }
    }
    template <typename T, typename Convert>
    T field(const QStringList &f, int i, Convert convert) {
        T v{};
        assign([&] { v = T(convert(f.value(i))); });
        return v;
    }

    // One device from its record line; nullptr when it is skipped.
    clsDevice *createDevice(const QStringList &record);
    void bindControls(clsDevice &d, const QStringList &record);
    QObject *findControl(const QString &formName, const QString &ctrlItem);
    // The index in a control item "name(index)", -1 for a bare name; error 13
    // for an index that is no number, 6 for one beyond an Integer.
    static qint16 controlIndex(const QString &ctrlItem);
    // Reads the device's sections; returns the line that ended them.
    QString readSections(clsDevice &d);
    // Each item line (quoted texts may span lines) up to the one that starts with endKey.
    template <typename Fn>
    void readItemLines(const QString &endKey, Fn fn) {
        df::ItemLines spanning;
        for (;;) {
            const QString t = spanning.next(next());
            if (UtiLib::TextParser(t, QStringLiteral(","), 1) == endKey)
                return;
            fn(t);
        }
    }
    // The three modulation items from that field on.
    void setModulation(clsDevice &d, const QStringList &f, int first);
    void skipDevice();

    colGPIBDevices &m_rack;
    clsGPIBCore *m_core;
    QString m_path;
    QStringList m_lines;
    kx::BusyPointer &m_pointer;
    PlaceAt m_placeAt;
    qsizetype m_pos = 0;
    bool m_syntaxShown = false;
    bool m_changed = false;
};

QString DeviceFileReader::findHead(const QString &key, const QString &missing) {
    for (;;) {
        if (atEnd())
            fail(missing);
        const df::HeadLine h = df::headLine(m_lines.at(m_pos++));
        if (h.key == key) {
            if (atEnd())
                fail(missing);
            return h.rest;
        }
    }
}

// Each search starts at the line the previous one found.
QString DeviceFileReader::readDescription() {
    findHead(df::kFormatKey, QStringLiteral("This is not kxLib Device configuration file."));
    --m_pos;
    const QString description =
        findHead(df::kDescriptionKey, QStringLiteral("Incorrect file format. Section [DESCRIPTION] is missing."));
    --m_pos;
    return description;
}

void DeviceFileReader::readDataMark() {
    findHead(df::kDataKey, QStringLiteral("Incorrect file format. Section [DATA] is missing") + kCrLf
                               + QStringLiteral("or device rack is empty."));
}

void DeviceFileReader::syntaxError() {
    if (m_syntaxShown)
        return;
    m_syntaxShown = true;
    m_pointer.off();
    kx::prompter().msgBox(QStringLiteral("Syntax error in ") + m_path + kCrLf
                              + QStringLiteral("File was probably saved with older version of ") + kCrLf
                              + QStringLiteral("Check all options after devices are loaded and resave the file"),
                          kx::vbOKOnly);
    m_pointer.on();
}

void DeviceFileReader::skipDevice() {
    for (;;)
        if (df::firstField(next()) == QLatin1String("[END DEVICE]"))
            return;
}

clsDevice *DeviceFileReader::createDevice(const QStringList &f) {
    QString id = f.value(0);
    // Where a device reloaded under its id stood: the new one takes that place.
    qsizetype place = -1;
    if (!id.isEmpty() && m_rack.Exists(id)) {
        bool cancelled = false;
        const QString answer = kx::prompter().inputBox(
            QStringLiteral("Device loading error") + kCrLf + QStringLiteral("Device ") + id
                + QStringLiteral(" already exists.") + kCrLf
                + QStringLiteral("Do you want to reload it/load with different Id?"),
            kLoadTitle, id, &cancelled);
        // The box lets events run: the device may have left the rack meanwhile.
        if (answer == id && m_rack.Exists(id)) {
            const QList<clsDevice *> devices = m_rack.NewEnum();
            for (qsizetype i = 0; i < devices.size() && place < 0; ++i)
                if (devices[i]->DeviceId().compare(id, Qt::CaseInsensitive) == 0)
                    place = i;
            m_rack.Remove(id);
            m_changed = true;
        }
        id = answer;
    }
    // A record without id cannot be keyed: its lines are passed over.
    if (id.isEmpty()) {
        skipDevice();
        return nullptr;
    }
    const auto mode = field<enumMode>(f, 5, listed(_mod_Count));
    const auto adr = field<qint16>(f, 4, df::toInteger);
    const auto accuracy = field<enumAccuracy>(f, 3, listed(_acc_Count));
    const auto type = field<enumSupportedDevices>(f, 2, listed(_dev_Count));
    const auto units = field<enumUnits>(f, 6, listed(_units_Count));
    const QPointer<clsDevice> d = m_rack.Add(m_core, mode, id, adr, accuracy, f.value(1), type, units);
    m_changed = true;
    emit m_rack.Message(QStringLiteral("LOADING"), true);
    // A device removed while it was set up has no use for its lines.
    if (!d || !m_rack.NewEnum().contains(d.data())) {
        skipDevice();
        return nullptr;
    }
    if (place >= 0)
        m_placeAt(d, place);
    return d;
}

qint16 DeviceFileReader::controlIndex(const QString &ctrlItem) {
    const qsizetype open = ctrlItem.indexOf(QLatin1Char('('));
    if (open < 0)
        return -1;
    const double index = std::trunc(double(UtiLib::XValEng(ctrlItem.mid(open + 1))));
    if (std::isnan(index))
        kx::Error::raise(kx::errTypeMismatch, kLoadTitle);
    if (index < std::numeric_limits<qint16>::min() || index > std::numeric_limits<qint16>::max())
        kx::Error::raise(kx::errOverflow, kLoadTitle);
    return qint16(index);
}

QObject *DeviceFileReader::findControl(const QString &formName, const QString &ctrlItem) {
    QWidget *form = kxGlobals::GetFormByName(formName);
    if (!form)
        kx::Error::raise(kx::errObjectNotSet, kLoadTitle);
    const qsizetype open = ctrlItem.indexOf(QLatin1Char('('));
    const QString name = UtiLib::TrimBlanks(open < 0 ? ctrlItem : ctrlItem.left(open));
    const qint16 index = controlIndex(ctrlItem);
    QObject *ctl = kxGlobals::GetCtrlByName(form, name, index);
    if (!ctl)
        kx::Error::raise(kx::errObjectNotSet, kLoadTitle);
    return ctl;
}

void DeviceFileReader::bindControls(clsDevice &d, const QStringList &f) {
    const QString nothing = QStringLiteral("Nothing");
    for (int i : {13, 15}) {
        const QString formName = f.value(i);
        const QString ctrlItem = f.value(i + 1);
        if (formName == nothing || ctrlItem == nothing)
            continue;
        // An index that is no number, or none a control can have, is a field
        // that does not convert: this control stays unbound.
        bool indexRead = false;
        assign([&] {
            controlIndex(ctrlItem);
            indexRead = true;
        });
        if (!indexRead)
            continue;
        try {
            QObject *ctl = findControl(formName, ctrlItem);
            if (i == 13)
                d.setGenericSourceControl(ctl);
            else
                d.setGenericTargetControl(ctl);
        } catch (const kx::Error &e) {
            m_pointer.off();
            kx::prompter().msgBox(e.text() + kCrLf + QStringLiteral("Device is asociated with unknown user object")
                                      + kCrLf + QStringLiteral("Form:   ") + formName + kCrLf
                                      + QStringLiteral("Control:") + ctrlItem + kCrLf
                                      + QStringLiteral("Device will be loaded unbound. Re-drag&drop new "
                                                       "target/source controls to bind it again."),
                                  kx::vbOKOnly, kLoadTitle);
            m_pointer.on();
            // When the source fails the target is not tried either.
            return;
        }
    }
}

void DeviceFileReader::setModulation(clsDevice &d, const QStringList &f, int first) {
    assign([&] { d.setGeneratorFModulationType(enumSMTmodulations(df::toLong(f.value(first)))); });
    assign([&] { d.setGeneratorFModulationFrequency(df::toLong(f.value(first + 1))); });
    assign([&] { d.setGeneratorFModulationDepth(df::toLong(f.value(first + 2))); });
}

QString DeviceFileReader::readSections(clsDevice &d) {
    for (;;) {
        const QString l = next();
        const QStringList f = df::fields(l);
        const QString key = f.value(0);
        if (key == QLatin1String("[BEGIN OPTIONS]")) {
            QString options;
            readItemLines(QStringLiteral("[END OPTIONS]"), [&](const QString &t) { options += t + kCrLf; });
            assign([&] { d.SetOptionList(options); });
        } else if (key == QLatin1String("[BEGIN RANGES]")) {
            readItemLines(QStringLiteral("[END RANGES]"),
                          [&](const QString &t) { assign([&] { d.Ranges()->AddList(t); }); });
            d.Init(nullptr, nullptr, d.mode(), d.DeviceId(), d.GPIBAdr(), d.Accuracy(), d.DeviceName(),
                   d.DeviceType(), d.Units(), d.SuppressLog(), nullptr);
        } else if (key == QLatin1String("[BEGIN MODULATION]")) {
            for (;;) {
                const QStringList m = df::fields(next());
                if (m.value(0) == QLatin1String("[END MODULATION]"))
                    break;
                setModulation(d, m, 0);
            }
        } else if (key == QLatin1String("[BEGIN GPIB DIRECT GENERATOR COMMAND]")
                   || key == QLatin1String("[BEGIN GPIB DIRECT METER COMMAND]")) {
            const bool generator = key.contains(QLatin1String("GENERATOR"));
            for (;;) {
                const QString command = df::firstField(next());
                if (command == QLatin1String("[END GPIB COMMAND]"))
                    break;
                if (generator)
                    d.setGPIBDirectGeneratorCommand(command);
                else
                    d.setGPIBDirectMeterCommand(command);
            }
        } else if (key == QLatin1String("[BEGIN FEEDBACK TOLERANCE]")) {
            const QString end = QStringLiteral("[END FEEDBACK TOLERANCE]");
            for (;;) {
                const QString toleranceLine = next();
                const QStringList tolerance = df::fields(toleranceLine);
                if (tolerance.value(0) == end)
                    break;
                // The tolerance as it was held: a number, a text, or none ever set.
                d.setFeedBackTolerance(df::items(toleranceLine).value(0));
                d.setFeedBackTolerancePercent(tolerance.value(1) == QLatin1String("[%]"));
                const QStringList factor = df::fields(next());
                if (factor.value(0) == end)
                    break;
                assign([&] { d.setFeedbackFactor(df::toLong(factor.value(0))); });
                const QStringList attenuation = df::fields(next());
                if (attenuation.value(0) == end)
                    break;
                assign([&] { d.setFeedbackStartAttenuation(df::toSingle(attenuation.value(0))); });
            }
        } else if (UtiLib::TrimBlanks(l).startsWith(QLatin1Char('&'))) {
            setModulation(d, f, 1);
        } else {
            return l;
        }
    }
}

void DeviceFileReader::readDevices() {
    QString held;
    bool holding = false;
    for (;;) {
        const QString l = holding ? held : next();
        holding = false;
        const QString key = df::firstField(l);
        if (key.isEmpty() || key == QLatin1String("[BEGIN DEVICE]") || key == QLatin1String("[END DEVICE]"))
            continue;
        const QStringList record = df::fields(l);
        clsDevice *d = createDevice(record);
        if (!d)
            continue;
        // A device removed while its lines are read (its panel closed in a
        // message box) is ended only after them.
        const kx::RunningCalls::Call pinned(d->runningCalls());
        assign([&] { d->setInitFetchMode(df::toBoolean(record.value(7))); });
        assign([&] { d->setAutoRangeMode(df::toBoolean(record.value(8))); });
        assign([&] { d->setSuppressLog(df::toBoolean(record.value(9))); });
        assign([&] { d->setAutoReadOutEnabled(df::toBoolean(record.value(10))); });
        assign([&] {
            // A period never set (0) leaves the panel its own interval, as the device had it.
            if (const qint16 period = df::toInteger(record.value(11)); period != 0)
                d->setAutoReadOutPeriod(period);
        });
        assign([&] { d->setExternalCallBackEnabled(df::toBoolean(record.value(12))); });
        bindControls(*d, record);
        assign([&] { d->setWaitForKey(df::toBoolean(record.value(17))); });
        assign([&] { d->setEnableOutOfRangeMessage(df::toBoolean(record.value(18))); });
        assign([&] { d->setEMCChannelNRVD(enumNRVDchannels(df::toLong(record.value(19)))); });
        held = readSections(*d);
        holding = true;
        for (const char *box : {"txtValue", "txtGenValue", "txtTolerance"})
            if (QObject *c = kxGlobals::GetCtrlByName(d->Form(), QLatin1String(box)))
                kx::setCtrlProperty(c, QStringLiteral("ForeColor"), kx::vbWindowText);
    }
}

} // namespace

// ---- The rack's members ---------------------------------------------------------------

void colGPIBDevices::SaveDevices(const QString &FileSpec) {
    const kx::RunningCalls::Call running(m_calls);
    QString path = FileSpec;
    if (!path.contains(QLatin1Char('.')))
        path += QStringLiteral(".kxD");
    if (!path.contains(QLatin1String(".default.kxD")) && kxGlobals::FileExists(path)) {
        if (kx::prompter().msgBox(QStringLiteral("File exists. Overwrite?") + kCrLf + path, kx::vbOKCancel,
                                  QStringLiteral("kxLib Save Devices"))
            != kx::vbOK)
            return;
    }
    kx::BusyPointer pointer;
    try {
        // A committed range editor may show a box or raise a host's RangeChanged,
        // in which devices can leave the rack: the file holds those still in it
        // once every editor is committed.
        forEachDevice([](clsDevice &d) { d.Flush(); });
        QString out = fileHead(m_description);
        for (clsDevice *d : m_devices.items())
            out += deviceBlock(*d);
        // Written beside the old file and renamed over it: a failed save keeps it.
        const kx::TextFileResult r = kx::writeAnsiFileAtomic(path, out);
        if (!r.ok)
            throw accessError(r.error, QStringLiteral("colGPIBDevices/SaveDevices"));
    } catch (const kx::Error &e) {
        pointer.off();
        kx::prompter().msgBox(e.text(), kx::vbOKOnly);
    }
}

void colGPIBDevices::LoadDevices(const QString &FileSpec) {
    const kx::RunningCalls::Call running(m_calls);
    if (m_loading)
        return;
    const bool suppressBefore = m_suppresTargetCtrlCheck;
    // The busy pointer once the file turned out to be a device file.
    kx::BusyPointer pointer{kx::BusyPointer::Later{}};
    bool normal = false;
    bool changed = false;
    {
        const QScopedValueRollback<bool> loading(m_loading, true);
        emit Message(QStringLiteral("LOADING"), true);
        if (m_container)
            m_container->LastFileSpec = FileSpec;
        kx::TextFileResult read;
        // A FIFO or a device is refused at once, never waited on or read without end.
        const QString content = kx::readAnsiFile(FileSpec, &read);
        if (!read.ok) {
            // Only a file that is not there is not found; one that cannot be reached says why.
            const kx::Error e = read.missing
                ? kx::Error(kx::errFileNotFound, kx::Error::runtimeDescription(kx::errFileNotFound))
                : accessError(read.error);
            if (FileSpec.contains(QLatin1String(".default.kxD"))) {
                GlobalLogEntry(e.text());
                GlobalLogEntry(kLoadTitle);
                GlobalLogEntry(FileSpec);
            } else {
                kx::prompter().msgBox(e.text(), kx::vbOKOnly, kLoadTitle + kCrLf + FileSpec);
            }
        } else {
            // Devices that left the rack while the load let events run may leave
            // the place beyond the last: the device then stays last.
            const auto placeAt = [this](clsDevice *d, qsizetype place) {
                const qsizetype at = m_devices.items().indexOf(d);
                if (at > place)
                    m_devices.move(at, place);
            };
            DeviceFileReader reader(*this, m_core, FileSpec, kx::splitLines(content), pointer, placeAt);
            try {
                m_description = reader.readDescription();
                reader.readDataMark();
                pointer.on();
                m_suppresTargetCtrlCheck = true;
                if (Count() > 0) {
                    const int answer = kx::prompter().msgBox(QStringLiteral("Current device list is not empty.")
                                                                 + kCrLf + QStringLiteral("Preserve existing devices?"),
                                                             kx::vbYesNoCancel);
                    if (answer == kx::vbCancel)
                        throw LoadEnded{false};
                    if (answer == kx::vbNo) {
                        while (Count() > 0) {
                            clsDevice *d = m_devices.items().first();
                            d->Destroy();
                            Remove(d->DeviceId());
                            reader.noteChanged();
                        }
                    }
                }
                reader.readDevices();
            } catch (const LoadEnded &end) {
                normal = end.normal;
            } catch (const kx::Error &e) {
                pointer.off();
                kx::prompter().msgBox(e.text(), kx::vbOKOnly, kLoadTitle);
            }
            changed = reader.changedRack();
        }
        pointer.off();
        m_suppresTargetCtrlCheck = suppressBefore;
    }
    if (changed && Count() > 0)
        ArrangeDevices(0, 0);
    emit Message(QStringLiteral("LOADING"), false);
    // A load that ended early but took devices out or put some in still tells the hosts.
    if (normal || changed)
        emit DeviceListChanged();
}
