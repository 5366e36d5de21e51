#include "kxUserAction.h"

namespace kx {

namespace {

// Everything runs on the user-interface thread; nested actions form a stack
// along the C++ stack, so the innermost is the one whose handler runs now.
UserAction *g_current = nullptr;

} // namespace

UserAction::UserAction() : m_outer(g_current) { g_current = this; }

UserAction::~UserAction() { g_current = m_outer; }

bool UserAction::firstNotice(long number) {
    if (!g_current)
        return true;
    if (g_current->m_noticed.contains(number))
        return false;
    g_current->m_noticed.append(number);
    return true;
}

} // namespace kx
