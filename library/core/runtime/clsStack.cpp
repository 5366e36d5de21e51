/*
 * Keeps values in last-in, first-out order, with the end of m_items as the top.
 */
#include "clsStack.h"

#include "core/services/kxItemText.h"
#include "kxError.h"


void clsStack::Push(const QVariant &Value) { m_items.append(Value); }

QVariant clsStack::Pop() {
    // Top raises on an empty stack, so removeLast is never reached without an item.
    const QVariant v = Top();
    m_items.removeLast();
    return v;
}

QVariant clsStack::Top() const {
    if (m_items.isEmpty())
        kx::Error::raise(kx::errInvalidArgument, QStringLiteral("clsStack"));
    return m_items.last();
}

QVariant clsStack::List() const { return kx::itemListText(m_items); }

