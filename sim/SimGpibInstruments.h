#pragma once
// The bench's instruments on the simulated GPIB bus: a generic multimeter, a
// Keithley 2400, the EMC rack's SMT generator, NRVD power meter and HP 34970A
// switch unit. Each answers at one address of a SimGpibBus and keeps the state
// its commands set; the bus records every command string as it arrived. The
// NRVD sees the SMT's level, so a power loop over both converges as on the rack.
#include "SimGpibBus.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace kx::sim {

class SimInstrumentBase {
public:
    SimGpibInstrument &instrument() { return m_instrument; }
    const SimGpibInstrument &instrument() const { return m_instrument; }
    // Every command received, as text without its line end.
    QStringList commands() const;
    void clearCommands() { m_instrument.clearReceived(); }
    void setResponseMs(int ms) { m_instrument.setResponseMs(ms); }

protected:
    SimInstrumentBase(SimGpibBus &bus, int address);
    // The bus keeps the address; the instrument's rules go with it.
    virtual ~SimInstrumentBase() { m_instrument.clearRules(); }
    // The reply to a command (without its line end), or a null array for none.
    virtual QByteArray answer(const QByteArray &command) = 0;

private:
    SimGpibInstrument &m_instrument;
};

// A multimeter that answers ":READ?" and ":FETCH?" from a list of reply texts
// (the last one repeats; no list: no reply) and keeps every other command as
// its configuration.
class SimDmm : public SimInstrumentBase {
public:
    SimDmm(SimGpibBus &bus, int address) : SimInstrumentBase(bus, address) {}
    void setReadings(const QList<QByteArray> &replies) { m_readings = replies; m_next = 0; }
    QStringList configuration() const { return m_configuration; }
    int reads() const { return m_reads; }
    int fetches() const { return m_fetches; }

protected:
    QByteArray answer(const QByteArray &command) override;

private:
    QList<QByteArray> m_readings;
    qsizetype m_next = 0;
    QStringList m_configuration;
    int m_reads = 0;
    int m_fetches = 0;
};

// A source-measure unit sourcing into a resistive load: its reading record is
// "V,I,resistance,time,status". "*OPC?" answers as set (by default "1" at once).
class SimKeithley2400 : public SimInstrumentBase {
public:
    SimKeithley2400(SimGpibBus &bus, int address) : SimInstrumentBase(bus, address) {}
    void setLoadOhms(double ohms) { m_load = ohms; }
    // Replies to the next readings in place of the computed record.
    void setRecords(const QList<QByteArray> &records) { m_records = records; }
    void setOpcAnswer(const QByteArray &answer, int delayMs = 0) { m_opc = answer; m_opcDelayMs = delayMs; }

    QString sourceFunction() const { return m_function; }  // "VOLT" or "CURR"
    double level() const { return m_level; }
    bool outputOn() const { return m_output; }
    double protection() const { return m_protection; }

protected:
    QByteArray answer(const QByteArray &command) override;

private:
    double m_load = 1000.0;
    QList<QByteArray> m_records;
    QByteArray m_opc = "1";
    int m_opcDelayMs = 0;
    QString m_function = QStringLiteral("VOLT");
    double m_level = 0.0;
    double m_protection = 0.0;
    bool m_output = false;
};

// The SMT signal generator; frequency in Hz, level in dBm.
class SimSmt : public SimInstrumentBase {
public:
    SimSmt(SimGpibBus &bus, int address) : SimInstrumentBase(bus, address) {}
    double frequency() const { return m_frequency; }
    double level() const { return m_level; }
    bool rfOn() const { return m_rfOn; }
    // Levels in the order they were set.
    QList<double> levels() const { return m_levels; }

protected:
    QByteArray answer(const QByteArray &command) override;

private:
    double m_frequency = 0.0;
    double m_level = -144.0;
    bool m_rfOn = false;
    QList<double> m_levels;
};

// The NRVD power meter behind the SMT: channel A reads the generator's level
// less the attenuation, in W; channel B a set fraction of it. "*TRG" answers
// "A;B"; "INP:NSEL" selects the channel the meter shows.
class SimNrvd : public SimInstrumentBase {
public:
    SimNrvd(SimGpibBus &bus, int address, const SimSmt *smt = nullptr) : SimInstrumentBase(bus, address), m_smt(smt) {}
    void setAttenuationDb(double db) { m_attenuation = db; }
    void setReverseFraction(double f) { m_reverse = f; }
    // The forward power in W as a function of the generator's level in dBm, in
    // place of the attenuation (a loop can then overshoot or diverge).
    void setResponse(std::function<double(double levelDbm)> watts) { m_response = std::move(watts); }
    // Raw replies to the next "*TRG"s, before the computed ones ("9.9E37;9.9E37").
    void setReplies(const QList<QByteArray> &replies) { m_replies = replies; }

    int channel() const { return m_channel; }
    int triggers() const { return m_triggers; }
    double forwardWatts() const;

protected:
    QByteArray answer(const QByteArray &command) override;

private:
    const SimSmt *m_smt;
    double m_attenuation = 30.0;
    double m_reverse = 0.01;
    std::function<double(double)> m_response;
    QList<QByteArray> m_replies;
    int m_channel = 1;
    int m_triggers = 0;
};

// The HP 34970A switch unit: relay channels by number (101...) and the text of
// its display.
class SimHp34970 : public SimInstrumentBase {
public:
    SimHp34970(SimGpibBus &bus, int address) : SimInstrumentBase(bus, address) {}
    bool closed(int relay) const { return m_closed.value(relay, false); }
    QString display() const { return m_display; }
    QStringList displays() const { return m_displays; }

protected:
    QByteArray answer(const QByteArray &command) override;

private:
    QMap<int, bool> m_closed;
    QString m_display;
    QStringList m_displays;
};

} // namespace kx::sim
