#pragma once
// The one thread on which the GPIB libraries are called. A call can block for
// the instrument's time-out (10 s on NI-488.2), so the UI thread hands it over
// and waits on the clock service with events processed; NI-488.2 keeps its
// status per thread, so the layers read it on this thread right after the call.
#include <functional>

namespace kx::gpib {

// Runs job on the worker thread and waits for it at most timeoutMs while the
// caller's events run. False when the job did not end in time (it then still
// runs; whatever it writes must be owned by the job itself).
bool runOnGpibThread(std::function<void()> job, int timeoutMs);

// Longest wait for one library call: the 10 s instrument time-out and a margin.
constexpr int kLibraryCallTimeoutMs = 30000;

} // namespace kx::gpib
