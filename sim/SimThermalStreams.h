#pragma once
// The two thermal stream instruments on the simulated GPIB bus. Each answers at
// one address, records every command with the virtual time it arrived, and
// flags a command that came sooner after the previous one than the instrument
// can take (100 ms for the TS2500, 200 ms for the TP04310A).
#include "SimGpibInstruments.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kx::sim {

class SimThermalStream : public SimInstrumentBase {
public:
    // The bytes of every command as it went out (line ends kept).
    const QList<QByteArray> &received() const { return instrument().received(); }
    // The virtual time (ms) at which each command arrived.
    const QList<double> &arrivalsMs() const { return m_arrivals; }
    // The commands that came too soon after the previous one.
    const QStringList &tooSoon() const { return m_tooSoon; }
    void clear();

protected:
    // Every reply takes the minimum pause by default, as the instrument is busy
    // with a query that long.
    SimThermalStream(SimGpibBus &bus, int address, int minPauseMs);

private:
    int m_minPauseMs;
    QList<double> m_arrivals;
    QStringList m_tooSoon;
};

// TS2500: "RR" answers the sensor in control ("D" at the device under test, "A"
// the air sensor, or anything else); "RD" and "RA" the temperatures; set points
// ("AF", "TC..AC", "TH..AH") and "FX" are taken without reply.
class SimTs2500 final : public SimThermalStream {
public:
    SimTs2500(SimGpibBus &bus, int address) : SimThermalStream(bus, address, 100) {}
    void setMode(const QByteArray &reply) { m_mode = reply; }
    void setDutTemperature(const QByteArray &reply) { m_dut = reply; }
    void setAirTemperature(const QByteArray &reply) { m_air = reply; }
    // The set-point commands in order, with their CR LF.
    QList<QByteArray> setPoints() const;
    int stops() const { return m_stops; }

protected:
    QByteArray answer(const QByteArray &command) override;

private:
    QByteArray m_mode = "D";
    QByteArray m_dut = "25.0";
    QByteArray m_air = "24.0";
    int m_stops = 0;
};

// TP04310A: "DUTM?" answers "1" (device-under-test mode), "0" (air) or what is
// set; "TEMP?" the temperature; "DSNS?" the sensor number; "SETN n" chooses the
// set point n, "SETP v" sets its value; "*RST" resets.
class SimTp04310a final : public SimThermalStream {
public:
    SimTp04310a(SimGpibBus &bus, int address) : SimThermalStream(bus, address, 200) {}
    void setDutMode(const QByteArray &reply) { m_dutMode = reply; }
    void setTemperature(const QByteArray &reply) { m_temperature = reply; }
    void setSensor(const QByteArray &reply) { m_sensor = reply; }
    int setPointNumber() const { return m_setN; }
    QString setPointValue() const { return m_setP; }
    int resets() const { return m_resets; }

protected:
    QByteArray answer(const QByteArray &command) override;

private:
    QByteArray m_dutMode = "1";
    QByteArray m_temperature = "25.0";
    QByteArray m_sensor = "1";
    int m_setN = -1;
    QString m_setP;
    int m_resets = 0;
};

} // namespace kx::sim
