#include "buses/i2c/I2CPins.h"

#include "kxCtrlProps.h"
#include "core/kxVariant.h"
#include "kxError.h"

namespace kx::i2c {

namespace {

int toPin(const QVariant &v) {
    // A Boolean property (option button, menu check) is high when True.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return kx::toLong(v);
}

} // namespace

int writePin(QObject *ctl, int value) {
    const QString prop = kx::defaultCtrlProperty(ctl);
    const QVariant current = kx::getCtrlProperty(ctl, prop);
    if (current.typeId() == QMetaType::Bool)
        kx::setCtrlProperty(ctl, prop, value != 0);
    else if (prop == QLatin1String("Text") || prop == QLatin1String("Caption"))
        kx::setCtrlProperty(ctl, prop, QString::number(value));
    else
        kx::setCtrlProperty(ctl, prop, value);
    return toPin(kx::getCtrlProperty(ctl, prop));
}

int readPin(const QObject *ctl) {
    return toPin(kx::getCtrlProperty(ctl, kx::defaultCtrlProperty(ctl)));
}

} // namespace kx::i2c
