/*
 * Keeps values in first-in, first-out order: they are appended to m_items and taken from its
 * front.
 */
#include "clsQueue.h"

#include "core/services/kxItemText.h"
#include "kxError.h"

void clsQueue::QueueIn(const QVariant &Value) { m_items.append(Value); }

QVariant clsQueue::QueueOut() {
    // Top raises on an empty queue, so removeFirst is never reached without an item.
    const QVariant v = Top();
    m_items.removeFirst();
    return v;
}

QVariant clsQueue::Top() const {
    if (m_items.isEmpty())
        kx::Error::raise(kx::errInvalidArgument, QStringLiteral("clsQueue"));
    return m_items.first();
}

QVariant clsQueue::List() const { return kx::itemListText(m_items); }
