/*
 * Keeps one process-wide set of layer makers and consults it each time a layer or a whole back end
 * is asked for: an installed maker wins, otherwise the real layer is made. Replacing the set
 * leaves layers already handed out as they are.
 */
#include "gpib/core/GpibBackEnds.h"

#include "gpib/core/GpibBackEnd.h"

namespace kx::gpib {
namespace {

BackEnds &installed() {
    // Built on the first call, so static initialisation order in other files does not matter.
    static BackEnds b;
    return b;
}

} // namespace

std::unique_ptr<NiApi> createNiLayer() {
    const BackEnds &b = installed();
    return b.ni ? b.ni() : loadNiLibrary(QString::fromLatin1(kNiLibraryFile));
}

std::unique_ptr<VisaApi> createVisaLayer() {
    const BackEnds &b = installed();
    return b.visa ? b.visa() : loadVisaLibrary(QString::fromLatin1(kVisaLibraryFile));
}

std::unique_ptr<DeviceFileApi> createDeviceFileLayer() {
    const BackEnds &b = installed();
    return b.deviceFile ? b.deviceFile() : createRealDeviceFile();
}

std::unique_ptr<GpibBackEnd> makeWholeBackEnd(enumGPIBSupportType kind, clsGPIBCore &core) {
    const BackEnds &b = installed();
    return b.whole ? b.whole(kind, core) : nullptr;
}

void setGpibBackEnds(BackEnds backEnds) { installed() = std::move(backEnds); }

} // namespace kx::gpib
