/*
 * Gives both instruments one shared timing check, while each subclass answers its own commands.
 * The constructor clears the instrument's rules and installs a handler that notes commands
 * arriving too early, logs the arrival time and then calls the virtual answer(). Queries return
 * the text a test has set, while other commands update counters or set-point fields.
 */
#include "SimThermalStreams.h"

#include "kxClock.h"

namespace kx::sim {

SimThermalStream::SimThermalStream(SimGpibBus &bus, int address, int minPauseMs)
    : SimInstrumentBase(bus, address), m_minPauseMs(minPauseMs) {
    instrument().clearRules();
    instrument().setResponseMs(minPauseMs);
    instrument().replyWith([this](const QByteArray &command) {
        const double now = kx::currentClock().nowMs();
        // With a 100 ms pause, a command 99 ms after the previous one is flagged and one at 100 ms
        // is not. A flagged command is still logged and answered.
        if (!m_arrivals.isEmpty() && now - m_arrivals.last() < m_minPauseMs)
            m_tooSoon << QString::fromLatin1(command);
        m_arrivals << now;
        return answer(command);
    });
}

// With the arrivals gone, the next command has no predecessor and cannot be flagged.
void SimThermalStream::clear() {
    clearCommands();
    m_arrivals.clear();
    m_tooSoon.clear();
}

// ---- TS2500 -----------------------------------------------------------------------------

QList<QByteArray> SimTs2500::setPoints() const {
    QList<QByteArray> out;
    for (const QByteArray &c : received())
        if (c.startsWith("AF") || c.startsWith("TC") || c.startsWith("TH"))
            out << c;
    return out;
}

QByteArray SimTs2500::answer(const QByteArray &command) {
    if (command == "RR")
        return m_mode + '\n';
    if (command == "RD")
        return m_dut + '\n';
    if (command == "RA")
        return m_air + '\n';
    if (command == "FX")
        ++m_stops;
    return QByteArray();
}

// ---- TP04310A -----------------------------------------------------------------------------

QByteArray SimTp04310a::answer(const QByteArray &command) {
    if (command == "DUTM?")
        return m_dutMode + '\n';
    if (command == "TEMP?")
        return m_temperature + '\n';
    if (command == "DSNS?")
        return m_sensor + '\n';
    // The prefix is five characters long, so "SETN 3" gives 3. Text that is no number gives 0, not
    // the initial -1.
    if (command.startsWith("SETN "))
        m_setN = command.mid(5).toInt();
    else if (command.startsWith("SETP "))
        m_setP = QString::fromLatin1(command.mid(5));
    else if (command == "*RST")
        ++m_resets;
    return QByteArray();
}

} // namespace kx::sim
