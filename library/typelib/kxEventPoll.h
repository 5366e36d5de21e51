#pragma once
// The main thread's event loop asks the system which descriptors are ready (a
// serial port's data, a wake-up from another thread) on every pass, even a pass
// that must not wait. Where a system call is dear (on a virtual machine it can
// cost a microsecond or more) that question is most of what a pass costs, and
// code that lets events run between many small steps pays it on every step.
//
// Once this is called, a pass that must not wait asks again only when the last
// answer is more than kPollRecheckUs old; until then it finds no descriptor
// ready, and what became ready meanwhile is seen at most that much later. Every
// pass that may wait still asks the system. Timers and posted events never
// needed the question and run as they did. Call it on the main thread once the
// application exists. Where the event loop is not GLib's, nothing changes.

namespace kx {

inline constexpr int kPollRecheckUs = 20;

// True once the main thread's event loop polls this way.
bool pollDescriptorsAtMostEveryRecheck();

} // namespace kx
