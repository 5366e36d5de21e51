// A VISA library for the GPIB tests, loaded at run time as the real one is. A
// test can hold its calls: a held call writes the first part of its outputs,
// then waits until the test lets it go, as a library that fills its buffers as
// it goes and then waits for the instrument. Nothing here is a real VISA.
#include <QtGlobal>

#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_hold = false;
int g_running = 0;

// Blocks a held call until the test releases it.
void waitWhileHeld() {
    std::unique_lock lock(g_mutex);
    ++g_running;
    g_changed.notify_all();
    g_changed.wait(lock, [] { return !g_hold; });
    --g_running;
    g_changed.notify_all();
}

} // namespace

extern "C" {

Q_DECL_EXPORT void fakeVisaHold(int on) {
    std::lock_guard lock(g_mutex);
    g_hold = on != 0;
    g_changed.notify_all();
}

// Waits until a held call is inside the library.
Q_DECL_EXPORT void fakeVisaWaitHeld() {
    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [] { return g_running > 0; });
}

// Waits until no held call is inside the library any more.
Q_DECL_EXPORT void fakeVisaWaitIdle() {
    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [] { return g_running == 0; });
}

Q_DECL_EXPORT int32_t viOpenDefaultRM(uint32_t *rm) {
    *rm = 7;
    waitWhileHeld();
    return 0;
}

Q_DECL_EXPORT int32_t viStatusDesc(uint32_t, int32_t, char *text) {
    std::strcpy(text, "fake status");
    return 0;
}

Q_DECL_EXPORT int32_t viFindRsrc(uint32_t, const char *, uint32_t *list, uint32_t *count, char *description) {
    *list = 1;
    *count = 0;
    description[0] = '\0';
    return 0;
}

Q_DECL_EXPORT int32_t viFindNext(uint32_t, char *description) {
    description[0] = '\0';
    return 0;
}

Q_DECL_EXPORT int32_t viOpen(uint32_t, const char *, uint32_t, uint32_t, uint32_t *vi) {
    *vi = 9;
    waitWhileHeld();
    return 0;
}

Q_DECL_EXPORT int32_t viClose(uint32_t) { return 0; }

Q_DECL_EXPORT int32_t viPrintf(uint32_t, const char *, ...) { return 0; }

Q_DECL_EXPORT int32_t viRead(uint32_t, unsigned char *buffer, uint32_t count, uint32_t *got) {
    const char first[] = "12";
    const uint32_t n = count < 2 ? count : 2;
    std::memcpy(buffer, first, n);
    *got = n;
    waitWhileHeld();
    return 0;
}

} // extern "C"
