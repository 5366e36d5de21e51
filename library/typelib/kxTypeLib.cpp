// Anchors the shared library; the implementation lives in the subsystem folders.
#include "kxError.h"
