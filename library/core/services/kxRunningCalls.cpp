#include "kxRunningCalls.h"

#include <QEvent>

namespace kx {

RunningCalls::Call::Call(std::initializer_list<RunningCalls *> calls) {
    m_entered.reserve(calls.size());
    for (RunningCalls *c : calls) {
        if (!c)
            continue;
        ++c->m_depth;
        m_entered.emplace_back(c->m_owner, c);
    }
}

RunningCalls::Call::~Call() {
    // The innermost object first, as the calls return.
    for (auto it = m_entered.rbegin(); it != m_entered.rend(); ++it)
        if (it->first)
            it->second->leave();
}

void RunningCalls::leave() {
    if (--m_depth > 0 || !m_deletionHeld)
        return;
    m_deletionHeld = false;
    // From the event loop: the member that returned is still on the stack.
    m_owner->deleteLater();
}

bool RunningCalls::holdDeletion(QEvent *e) {
    if (e->type() != QEvent::DeferredDelete || m_depth == 0)
        return false;
    m_deletionHeld = true;
    return true;
}

} // namespace kx
