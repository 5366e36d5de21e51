#pragma once
// The text form of a tagged value as lists show it (numbers in their shortest
// decimal form); an object has none (error 13).
#include <QList>
#include <QString>
#include <QVariant>

namespace kx {
QString itemText(const QVariant &v);
// Each item's text followed by CR LF.
QString itemListText(const QList<QVariant> &items);
}
