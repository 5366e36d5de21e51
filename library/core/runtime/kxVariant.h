#pragma once
// The public header; this path stays for the library's own includes.
#include "../../typelib/kxVariant.h"
