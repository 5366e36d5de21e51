/*
 * Scripted instrument models that turn each incoming command string into a state change, a reply
 * or silence. The base constructor registers one responder at the model's bus address, and that
 * responder hands every command to the model's answer(). A null array means no reply; the models
 * put the line end on their replies themselves. Unknown commands change nothing and stay
 * unanswered, so a read after one finds nothing new. The power meter holds a pointer to the
 * generator and asks for its level at each trigger, so the generator must outlive it.
 */
#include "SimGpibInstruments.h"

#include "kxClock.h"

#include <QRegularExpression>
#include <cmath>

namespace kx::sim {

namespace {

QByteArray number(double v) { return QByteArray::number(v, 'E', 6); }

// The number after a command word ("5" of ":FREQ 5"); 0 when there is none.
double argument(const QByteArray &command) {
    const qsizetype blank = command.indexOf(' ');
    return blank < 0 ? 0.0 : command.mid(blank + 1).trimmed().toDouble();
}

bool startsWith(const QByteArray &command, const char *word) {
    return command.toUpper().startsWith(QByteArray(word).toUpper());
}

} // namespace

// The responder captures this, so the destructor has to clear the rules, and the bus must outlive
// the model. The virtual answer() runs only when a command arrives, not during construction.
SimInstrumentBase::SimInstrumentBase(SimGpibBus &bus, int address) : m_instrument(bus.instrument(address)) {
    m_instrument.replyWith([this](const QByteArray &command) { return answer(command); });
}

QStringList SimInstrumentBase::commands() const {
    QStringList out;
    for (QByteArray c : m_instrument.received()) {
        while (c.endsWith('\n') || c.endsWith('\r'))
            c.chop(1);
        out << QString::fromLatin1(c);
    }
    return out;
}

// ---- Multimeter -------------------------------------------------------------------------

QByteArray SimDmm::answer(const QByteArray &command) {
    const bool read = command == ":READ?";
    const bool fetch = command == ":FETCH?";
    if (!read && !fetch) {
        m_configuration << QString::fromLatin1(command);
        return QByteArray();
    }
    // Counted before the list is checked, so a read that gets no reply still counts.
    ++(read ? m_reads : m_fetches);
    if (m_readings.isEmpty())
        return QByteArray();
    // With two readings, successive queries use indexes 0, 1, 1, 1. Both query kinds advance the
    // same position.
    const QByteArray r = m_readings.at(qMin(m_next, m_readings.size() - 1));
    ++m_next;
    return r + '\n';
}

// ---- Keithley 2400 ----------------------------------------------------------------------

QByteArray SimKeithley2400::answer(const QByteArray &command) {
    if (command == "*OPC?") {
        // A late answer: the instrument takes its time before it replies.
        if (m_opcDelayMs > 0)
            kx::waitUntil([] { return false; }, m_opcDelayMs);
        return m_opc + '\n';
    }
    if (command == ":READ?" || command == ":FETCH?") {
        // Queued records are used up first, whatever the source state; after them the record is
        // computed.
        if (!m_records.isEmpty())
            return m_records.takeFirst() + '\n';
        // Ohm's law on the load: 5 V into 1000 ohms reads 0.005 A, and a sourced 0.01 A reads 10
        // V. Any function other than "VOLT" counts as current.
        const double v = m_function == QLatin1String("VOLT") ? m_level : m_level * m_load;
        const double i = m_function == QLatin1String("VOLT") ? m_level / m_load : m_level;
        const double on = m_output ? 1.0 : 0.0;
        return number(v * on) + ',' + number(i * on) + ',' + number(9.91e37) + ',' + number(123.4) + ','
            + number(21504) + '\n';
    }
    // Load, protection, queued records and the "*OPC?" answer survive a reset.
    if (command == "*RST") {
        m_function = QStringLiteral("VOLT");
        m_level = 0.0;
        m_output = false;
    } else if (startsWith(command, ":SOURce:FUNC ")) {
        // 13 is the length of ":SOURce:FUNC ".
        m_function = QString::fromLatin1(command.mid(13)).trimmed().toUpper();
    } else if (startsWith(command, ":SOURce:") && command.toUpper().contains(":LEV ")) {
        m_level = argument(command);
    } else if (startsWith(command, ":SENS:") && command.toUpper().contains(":PROT ")) {
        m_protection = argument(command);
    } else if (startsWith(command, ":OUTP ON") || startsWith(command, ":OUTPut ON")) {
        m_output = true;
    } else if (startsWith(command, ":OUTP OFF") || startsWith(command, ":OUTPut OFF")) {
        m_output = false;
    }
    return QByteArray();
}

// ---- SMT ---------------------------------------------------------------------------------

QByteArray SimSmt::answer(const QByteArray &command) {
    // The blank in the prefix keeps ":FREQ?" out of this branch, so it reaches the query below.
    if (startsWith(command, ":FREQ ")) {
        m_frequency = argument(command);
    } else if (startsWith(command, ":POW:LIM ")) {
        // The level limit is not modelled.
    } else if (startsWith(command, ":POW ")) {
        m_level = argument(command);
        m_levels << m_level;
    } else if (command == "OUTPUT:STATE ON") {
        m_rfOn = true;
    } else if (command == "OUTPUT:STATE OFF") {
        m_rfOn = false;
    } else if (command == ":FREQ?") {
        return number(m_frequency) + '\n';
    } else if (command == ":POW?") {
        return number(m_level) + '\n';
    }
    return QByteArray();
}

// ---- NRVD --------------------------------------------------------------------------------

double SimNrvd::forwardWatts() const {
    const double level = m_smt ? m_smt->level() : -144.0;
    if (m_response)
        return m_response(level);
    // dBm to watts: 30 dBm less 30 dB is 0 dBm, or 1 mW, which gives 0.001.
    return std::pow(10.0, (level - m_attenuation) / 10.0) / 1000.0;
}

QByteArray SimNrvd::answer(const QByteArray &command) {
    if (startsWith(command, "INP:NSEL ")) {
        m_channel = int(argument(command));
        return QByteArray();
    }
    if (command != "*TRG")
        return QByteArray();
    ++m_triggers;
    if (!m_replies.isEmpty())
        return m_replies.takeFirst() + '\n';
    const double forward = forwardWatts();
    return number(forward) + ';' + number(forward * m_reverse) + '\n';
}

// ---- HP 34970A ---------------------------------------------------------------------------

QByteArray SimHp34970::answer(const QByteArray &command) {
    // Matches a single relay only: "(@101)" is taken, while a list such as "(@101,102)" is
    // ignored.
    static const QRegularExpression route(QStringLiteral("^ROUT:(CLOS|OPEN) \\(@(\\d+)\\)$"));
    static const QRegularExpression text(QStringLiteral("^:DISP:TEXT '(.*)'$"));
    const QString c = QString::fromLatin1(command);
    if (const auto m = route.match(c); m.hasMatch()) {
        m_closed[m.captured(2).toInt()] = m.captured(1) == QLatin1String("CLOS");
    } else if (const auto m = text.match(c); m.hasMatch()) {
        m_display = m.captured(1);
        m_displays << m_display;
    }
    return QByteArray();
}

} // namespace kx::sim
