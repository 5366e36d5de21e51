/*
 * Checks the rack pointer before using it, then the id, and asks the rack for the device only when
 * both hold; otherwise throws kx::Error.
 */
#include "sweeper/SweepDevices.h"

#include "colGPIBDevices.h"
#include "kxError.h"
#include "sweeper/SweepPanel.h"

clsDevice *SweepDevice(const colGPIBDevices *rack, const QString &id) {
    if (!rack)
        throw kx::Error(91, QStringLiteral("No device rack is attached to the sweeper."), SweepPanel::FormName());
    if (!rack->Exists(id))
        throw kx::Error(kx::errInvalidArgument, QStringLiteral("Device ") + id + QStringLiteral("\r\ndoesn't exist"),
                        SweepPanel::FormName());
    return rack->Item(id);
}
