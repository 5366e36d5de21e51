#pragma once
// The application's busy mouse pointer for the length of an operation, undone
// on every way out. off() shows the normal pointer for a message box in
// between; on() brings the busy one back.
#include <QCursor>
#include <QGuiApplication>

namespace kx {

class BusyPointer {
public:
    // Shown from construction on.
    explicit BusyPointer(Qt::CursorShape shape = Qt::BusyCursor) : m_shape(shape) { on(); }
    // Shown only once on() is called.
    struct Later {};
    explicit BusyPointer(Later, Qt::CursorShape shape = Qt::BusyCursor) : m_shape(shape) {}
    ~BusyPointer() { off(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

    void on() {
        if (!m_on)
            QGuiApplication::setOverrideCursor(m_shape);
        m_on = true;
    }
    void off() {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    Qt::CursorShape m_shape;
    bool m_on = false;
};

} // namespace kx
