#pragma once
// Scoped states of a window's long operations: the busy mouse pointer, and a
// count of the operations under way (a handler that runs inside another's wait
// counts too), both undone on every way out.
#include <QApplication>

namespace kxgui {

// The arrow with hourglass while it lives; off() shows the plain pointer for a
// message box in between, on() brings the busy one back.
class BusyPointer {
public:
    BusyPointer() { on(); }
    ~BusyPointer() { off(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
    void on() {
        if (!m_on)
            QApplication::setOverrideCursor(Qt::BusyCursor);
        m_on = true;
    }
    void off() {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = false;
};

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
