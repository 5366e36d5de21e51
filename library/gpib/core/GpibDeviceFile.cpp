// The GPIB device file "GPIB0" belongs to a Windows 9x driver: there is none on
// this system, so the platform check fails and the file cannot be opened.
#include "core/runtime/UtiLib.h"
#include "gpib/core/GpibBackEnds.h"
#include "kxError.h"

namespace kx::gpib {
namespace {

class NoDeviceFile final : public DeviceFileApi {
public:
    bool platformIsWin9x() const override { return UtiLib::GetOSVersion() == os_W9x; }
    void open(const QString &, bool) override { Error::raise(errFileNotFound, QStringLiteral("GPIB0")); }
    void printLine(const QString &) override { Error::raise(errBadFileNameOrNumber, QStringLiteral("GPIB0")); }
    QString lineInput() override { Error::raise(errBadFileNameOrNumber, QStringLiteral("GPIB0")); }
    QString input() override { Error::raise(errBadFileNameOrNumber, QStringLiteral("GPIB0")); }
    void close() override {}
};

} // namespace

std::unique_ptr<DeviceFileApi> createRealDeviceFile() { return std::make_unique<NoDeviceFile>(); }

} // namespace kx::gpib
