#include "kxUtiLib.h"

#include "clskxUtiLib.h"

namespace kxgui {

clskxUtiLib &utiLib() {
    // Never destroyed: windows may still call it while the program ends.
    static clskxUtiLib *const lib = new clskxUtiLib;
    return *lib;
}

} // namespace kxgui
