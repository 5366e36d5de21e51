/*
 * Gives tests a master whose pins end in a simulated slave instead of hardware. The master raises
 * I2CEvent for each pin access; the handler passes a written level to the slave or returns the
 * slave's level through the reference argument. Log lines are collected from the end of SetUp on,
 * pin events only while recordPins is set.
 */
#pragma once
// A master wired to the simulated slave through I2CEvent, with every pin event
// and log line recorded.
#include "SimI2CSlave.h"
#include "clsI2C.h"
#include "core/services/kxGlobals.h"
#include "kxError.h"
#include "kxTestFixture.h"

#include <QStringList>
#include <memory>

namespace kx::test {

class I2CMasterTest : public KxTest {
protected:
    std::unique_ptr<clsI2C> master;
    std::unique_ptr<sim::SimI2CSlave> slave;
    QStringList events;  // "SDA w1", "SCL r", "begin", "end"
    QStringList log;     // tag and text joined, as the logentry event carries them
    bool recordPins = false;

    void SetUp() override {
        // Has to come before the master is created, so that its settings files land in the test's
        // own directory.
        kxGlobals::SetAppPath(tempDir.path());  // default settings files go there
        useVirtualClock();
        slave = std::make_unique<sim::SimI2CSlave>(0x60);
        master = std::make_unique<clsI2C>();
        master->Init();
        wireSlave();
        // logentry is overloaded, so the signal has to be picked by its argument type.
        QObject::connect(master.get(), qOverload<const QVariant &>(&clsI2C::logentry),
                         [this](const QVariant &line) { log << line.toString(); });
        log.clear();
    }

    void TearDown() override {
        // The master goes first because its handlers use the slave.
        master.reset();
        slave.reset();
    }

    void wireSlave() {
        QObject::connect(master.get(), &clsI2C::I2CEvent, [this](int signal, int &direction, int &value) {
            const char *name = signal == i2c_SDA ? "SDA" : "SCL";
            if (direction == i2c_write) {
                if (recordPins)
                    events << QStringLiteral("%1 w%2").arg(name).arg(value);
                slave->masterDrive(signal, value);
            } else {
                if (recordPins)
                    events << QStringLiteral("%1 r").arg(name);
                // The slave is looked up at each event, so a test may replace it.
                value = slave->level(signal);
            }
        });
        QObject::connect(master.get(), &clsI2C::I2CBegin, [this] {
            if (recordPins)
                events << QStringLiteral("begin");
        });
        QObject::connect(master.get(), &clsI2C::I2CEnd, [this] {
            if (recordPins)
                events << QStringLiteral("end");
        });
    }

    QStringList logWithTag(const QString &tag) const {
        QStringList out;
        for (const QString &l : log)
            if (l.startsWith(tag))
                out << l;
        return out;
    }
};

} // namespace kx::test
