// Any file as the sweeper's results database "Sweeper.db": it opens or gives
// its one box, and an opened file's table is listed, extended, filled, copied
// as text and cleared without a crash. The first byte's bits pick a device id
// from the input's tail.
// MaxLen: 1048576
#include "kxFuzz.h"

#include "SimSweepPanel.h"
#include "clsGPIBCore.h"
#include "colGPIBDevices.h"
#include "kxError.h"
#include "sweeper/clsDB.h"
#include "sweeper/clsSweepResults.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const size_t idLength = std::min<size_t>(data[0] & 0x1F, size - 1);
    const QString deviceId = kx::fuzz::text(data + size - idLength, idLength);
    const QString path = kx::fuzz::inputFile(data + 1, size - 1 - idLength, QStringLiteral("Sweeper.db"));
    const QString folder = QFileInfo(path).path();
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    {
        static clsGPIBCore *core = [] {
            auto *c = new clsGPIBCore;  // deferred: the devices send nothing
            c->GPIBInit(true, true);
            return c;
        }();
        colGPIBDevices rack;
        rack.Init(core);
        kx::sim::SimSweepPanel panel;
        panel.options[swpopt_OutOfRangeOnly] = data[0] & 0x20;
        clsDB db;
        db.Init(folder);
        if (db.IsOpen()) {
            clsSweepResults results(db, panel);
            results.SetDevices(&rack);
            results.AddResultColumn(deviceId);
            // Every column's device in the rack, so the text reads every row.
            for (const QString &c : results.DeviceColumns()) {
                try {
                    rack.Add(core, mod_Voltmeter, c, 0);
                } catch (const kx::Error &) {
                    // A column the rack refuses as a device id stays without a device.
                }
            }
            QHash<QString, QString> row;
            for (const QString &c : results.DeviceColumns())
                row[c] = c;
            results.AppendRow(row);
            results.AddRangeColumns();
            results.CopyResultsToClipboard();
            results.DropResultColumn(deviceId);
            results.ClearResults();
        }
    }
    kx::fuzz::resetPrompter();
    return 0;
}
