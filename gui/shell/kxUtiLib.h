#pragma once
// The program's one clskxUtiLib, created on first use and kept to the end.
class clskxUtiLib;

namespace kxgui {

clskxUtiLib &utiLib();

} // namespace kxgui
