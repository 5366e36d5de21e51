#pragma once
// Scoped states of a window's long operations: the busy mouse pointer, and a
// count of the operations under way (a handler that runs inside another's wait
// counts too), both undone on every way out.
#include "kxBusyPointer.h"

namespace kxgui {

using kx::BusyPointer;

class ScopedCount {
public:
    explicit ScopedCount(int &count) : m_count(count) { ++m_count; }
    ~ScopedCount() { --m_count; }
    ScopedCount(const ScopedCount &) = delete;
    ScopedCount &operator=(const ScopedCount &) = delete;

private:
    int &m_count;
};

} // namespace kxgui
