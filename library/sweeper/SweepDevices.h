#pragma once
// The rack's device named by a result column, for the sweeper's routines: a
// column whose device has left the rack is an error of the routine (not the
// rack's own box), so a sweep is cancelled with one message.
#include <QString>

class clsDevice;
class colGPIBDevices;

// Raises 5 "Device <id>" / "doesn't exist" when the rack has no such device,
// 91 when there is no rack.
clsDevice *SweepDevice(const colGPIBDevices *rack, const QString &id);
