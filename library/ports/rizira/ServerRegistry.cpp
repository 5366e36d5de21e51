/*
 * Maps lower-cased program identifiers to factories in one process-wide table, so lookups ignore
 * case, and reports an absent factory and one that returns null alike as error 429.
 */
#include "ports/rizira/VoradIradiriServer.h"

#include "kxError.h"

#include <QHash>

namespace kx {

namespace {
QHash<QString, ServerFactory> &registry() {
    // Built on first use, so registration also works during static initialisation.
    static QHash<QString, ServerFactory> r;
    return r;
}
} // namespace

void registerServerFactory(const QString &progId, ServerFactory factory) {
    const QString key = progId.toLower();
    if (factory)
        registry().insert(key, std::move(factory));
    else
        registry().remove(key);
}

std::unique_ptr<QObject> createServerObject(const QString &progId) {
    const auto it = registry().constFind(progId.toLower());
    std::unique_ptr<QObject> obj;
    if (it != registry().constEnd() && *it)
        obj = (*it)();
    if (!obj)
        throw Error(429, QStringLiteral("ActiveX component can't create object"), progId);
    return obj;
}

} // namespace kx
