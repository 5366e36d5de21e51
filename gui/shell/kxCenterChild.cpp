/*
 * Works out where a centred child goes, once in twips with a 16-bit range check and once in pixels
 * without that limit.
 */
#include "kxCenterChild.h"

#include "kxError.h"
#include "kxTwips.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kxgui {
namespace {

// The range is tested before the conversion: 32767 passes, 32768 raises the error instead of
// wrapping.
qint16 toInteger16(double value) {
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        kx::Error::raise(kx::errOverflow, QStringLiteral("kxMainMDI"));
    return qint16(value);
}

// Rounds half to even, as the platform's integer division rounded its operands.
double wholeTwips(double value) { return std::nearbyint(value); }

} // namespace

TwipsPosition centerChildTwips(double parentWidth, double parentHeight, double childWidth, double childHeight) {
    const double left = std::trunc(wholeTwips(parentWidth - childWidth) / 2);
    // The 1000 comes off after the halving: heights 11520 and 4575 give 6945 / 2, cut to 3472,
    // then 2472.
    const double top = std::trunc(wholeTwips(parentHeight - childHeight) / 2) - 1000;
    return {toInteger16(left), toInteger16(top)};
}

QPoint centerChildPixels(QSize parent, QSize child) {
    return {(parent.width() - child.width()) / 2, (parent.height() - child.height()) / 2 - kx::twipsToPixels(1000)};
}

} // namespace kxgui
