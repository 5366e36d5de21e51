#include "kxEventPoll.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <poll.h>

namespace kx {
namespace {

// GLib's poll function. Its descriptor record has the layout of the system's
// struct pollfd on every Unix, so the records are handed on as they are.
using PollFunc = int (*)(pollfd *fds, unsigned nfds, int timeout);
using DefaultContextFunc = void *(*)();
using GetPollFunc = PollFunc (*)(void *context);
using SetPollFunc = void (*)(void *context, PollFunc func);

PollFunc systemPoll = nullptr;
// When the last answer came. Whichever thread holds the default context polls
// it, one at a time.
std::atomic<std::chrono::steady_clock::time_point> lastAnswer{};

int pollAtMostEveryRecheck(pollfd *fds, unsigned nfds, int timeout) {
    using std::chrono::steady_clock;
    if (timeout == 0 &&
        steady_clock::now() - lastAnswer.load(std::memory_order_relaxed) < std::chrono::microseconds(kPollRecheckUs)) {
        for (unsigned i = 0; i < nfds; ++i)
            fds[i].revents = 0;
        return 0;
    }
    const int ready = systemPoll(fds, nfds, timeout);
    lastAnswer.store(steady_clock::now(), std::memory_order_relaxed);
    return ready;
}

template <typename F>
F glibFunction(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

} // namespace

bool pollDescriptorsAtMostEveryRecheck() {
    // The main thread's loop runs GLib's default context when it is GLib's,
    // and then GLib is loaded with Qt's core library.
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread() ||
        !dispatcher || !dispatcher->inherits("QEventDispatcherGlib"))
        return false;
    const auto defaultContext = glibFunction<DefaultContextFunc>("g_main_context_default");
    const auto getPoll = glibFunction<GetPollFunc>("g_main_context_get_poll_func");
    const auto setPoll = glibFunction<SetPollFunc>("g_main_context_set_poll_func");
    if (!defaultContext || !getPoll || !setPoll)
        return false;
    void *context = defaultContext();
    const PollFunc current = getPoll(context);
    if (current == pollAtMostEveryRecheck)
        return true;
    if (!current)
        return false;
    systemPoll = current;
    setPoll(context, pollAtMostEveryRecheck);
    return true;
}

} // namespace kx
