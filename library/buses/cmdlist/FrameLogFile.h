#pragma once
// Saving a frame log straight from the list that holds it.
#include "FrameLog.h"

#include <QByteArray>
#include <functional>

namespace FrameLog {

// The bytes of the file that fileText gives for count list lines (lineAt(0) to
// lineAt(count - 1)), encoded as kx::encodeTextFile encodes. Plain ASCII, which is what
// the masters log, is written in one pass without an intermediate text or list.
QByteArray fileBytes(Dialect dialect, qsizetype count, const std::function<const QString &(qsizetype)> &lineAt,
                     bool txOnly, const QString &dateText);

} // namespace FrameLog
