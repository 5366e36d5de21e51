#pragma once
// The NI-488.2 status as text, for the core's error reports: each text begins
// with CR LF.
#include <QString>

namespace kx::gpib {

// "ibsta = &H8000 < ERR>": the status word in hexadecimal and the names of its bits.
QString ibstaLiteral(int ibsta);
// The text of iberr when ibsta has ERR (empty for an unknown iberr), else
// "No error, iberr = " and the number.
QString iberrLiteral(int ibsta, int iberr);
// "ibcnt = 0x" and the count in hexadecimal.
QString ibcntLiteral(int ibcnt);

} // namespace kx::gpib
