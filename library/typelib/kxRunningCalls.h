#pragma once
// The calls of one object that are running. A member that can let events run
// (a wait on an instrument, a message box, a host's handler) marks its whole
// length with a scoped Call; a deletion asked for meanwhile (deleteLater, run
// by a nested event loop too) is held and carried out once the outermost call
// has returned. So an object never dies while one of its members is on the stack.
#include <QObject>
#include <QPointer>
#include <initializer_list>
#include <utility>
#include <vector>

class QEvent;

namespace kx {

class RunningCalls {
public:
    explicit RunningCalls(QObject *owner) : m_owner(owner) {}
    RunningCalls(const RunningCalls &) = delete;
    RunningCalls &operator=(const RunningCalls &) = delete;

    // One running call of each object given; null entries are passed over. An
    // object that is deleted all the same (by its owner) is not touched again.
    class Call {
    public:
        explicit Call(RunningCalls &calls) : Call({&calls}) {}
        Call(std::initializer_list<RunningCalls *> calls);
        ~Call();
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

    private:
        std::vector<std::pair<QPointer<QObject>, RunningCalls *>> m_entered;
    };

    // Whether a call is running.
    bool any() const { return m_depth > 0; }
    // For the owner's event(): true when e is a deletion that has to wait for
    // the running calls; it is then carried out after the outermost one.
    bool holdDeletion(QEvent *e);

private:
    void leave();

    QObject *m_owner;
    int m_depth = 0;
    bool m_deletionHeld = false;
};

// Deletes an object that counts its calls: at once when none runs, else once
// the last one has returned. For owners that hold such an object in a unique_ptr.
struct ReleaseWhenIdle {
    template <typename T>
    void operator()(T *object) const {
        if (!object)
            return;
        if (object->runningCalls().any())
            object->deleteLater();
        else
            delete object;
    }
};

} // namespace kx
