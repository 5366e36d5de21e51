// The NI-488.2 layer over an NI-488.2-compatible library loaded at run time
// (libgpib.so.0, as linux-gpib and NI's Linux driver install it). Every call runs
// on the GPIB thread, and the status is read there right after it.
#include "gpib/core/GpibBackEnds.h"
#include "gpib/core/GpibLibraryLoader.h"
#include "gpib/core/GpibWorker.h"

#include <QVector>
#include <memory>

namespace kx::gpib {
namespace {

// Filled once by the NiLibrary constructor. For each of the four status values either the function
// or the pointer to the global is meant to be set, and readStatus relies on that when it
// dereferences the global. Nothing checks a resolved address against its type, so each signature
// must match the library's own.
struct NiEntryPoints {
    void (*SendIFC)(int) = nullptr;
    void (*ResetSys)(int, const quint16 *) = nullptr;
    int (*ibdev)(int, int, int, int, int, int) = nullptr;
    int (*ibclr)(int) = nullptr;
    int (*ibwrt)(int, const void *, long) = nullptr;
    int (*ibrd)(int, void *, long) = nullptr;
    int (*ibonl)(int, int) = nullptr;
    // Status: per-thread functions where the library has them, else its globals.
    int (*threadIbsta)() = nullptr;
    int (*threadIberr)() = nullptr;
    int (*threadIbcnt)() = nullptr;
    long (*threadIbcntl)() = nullptr;
    const int *ibsta = nullptr;
    const int *iberr = nullptr;
    const int *ibcnt = nullptr;
    const long *ibcntl = nullptr;
};

struct NiStatus {
    int sta = 0;
    int err = 0;
    int cnt = 0;
    qint64 cntl = 0;
};

// Has to run before another library call replaces the status. Each value chooses for itself
// between function and global, so a library that exports only some of the functions can be read
// too.
NiStatus readStatus(const NiEntryPoints &f) {
    NiStatus s;
    s.sta = f.threadIbsta ? f.threadIbsta() : *f.ibsta;
    s.err = f.threadIberr ? f.threadIberr() : *f.iberr;
    s.cnt = f.threadIbcnt ? f.threadIbcnt() : *f.ibcnt;
    s.cntl = f.threadIbcntl ? f.threadIbcntl() : *f.ibcntl;
    return s;
}

// Tries the names in the order given and returns the first one the library has, or null. With
// "ThreadIbsta" and "Ibsta", a library that exports only the second gives that one.
template <typename Fn>
Fn firstOf(LibraryLoader &lib, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (Fn f = lib.optional<Fn>(n))
            return f;
    return nullptr;
}

class NiLibrary final : public NiApi {
public:
    explicit NiLibrary(const QString &fileName) : m_lib(fileName) {
        m_f.SendIFC = m_lib.required<decltype(m_f.SendIFC)>("SendIFC");
        m_f.ResetSys = m_lib.required<decltype(m_f.ResetSys)>("ResetSys");
        m_f.ibdev = m_lib.required<decltype(m_f.ibdev)>("ibdev");
        m_f.ibclr = m_lib.required<decltype(m_f.ibclr)>("ibclr");
        m_f.ibwrt = m_lib.required<decltype(m_f.ibwrt)>("ibwrt");
        m_f.ibrd = m_lib.required<decltype(m_f.ibrd)>("ibrd");
        m_f.ibonl = m_lib.required<decltype(m_f.ibonl)>("ibonl");
        m_f.threadIbsta = firstOf<int (*)()>(m_lib, {"ThreadIbsta", "Ibsta"});
        m_f.threadIberr = firstOf<int (*)()>(m_lib, {"ThreadIberr", "Iberr"});
        m_f.threadIbcnt = firstOf<int (*)()>(m_lib, {"ThreadIbcnt", "Ibcnt"});
        m_f.threadIbcntl = firstOf<long (*)()>(m_lib, {"ThreadIbcntl", "Ibcntl"});
        // The globals are asked for only where no function was found, so a library that has the
        // functions need not export them.
        if (!m_f.threadIbsta)
            m_f.ibsta = m_lib.required<const int *>("ibsta");
        if (!m_f.threadIberr)
            m_f.iberr = m_lib.required<const int *>("iberr");
        if (!m_f.threadIbcnt)
            m_f.ibcnt = m_lib.required<const int *>("ibcnt");
        if (!m_f.threadIbcntl)
            m_f.ibcntl = m_lib.required<const long *>("ibcntl");
    }

    void SendIFC(int board) override {
        call([board](const NiEntryPoints &f) {
            f.SendIFC(board);
            return 0;
        });
    }
    void ResetSys(int board, const QList<quint16> &addressList) override {
        // Copied into the job, so the list outlives this method when the wait ends early. The
        // library is given no length and no end mark is added here, so the caller's list must
        // already carry it.
        const QVector<quint16> list(addressList.begin(), addressList.end());
        call([board, list](const NiEntryPoints &f) {
            f.ResetSys(board, list.constData());
            return 0;
        });
    }
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override {
        // ibdev returns a unit descriptor and not a status word. A call that did not end in time
        // must therefore give -1, because the default of status bits could be taken for a
        // descriptor.
        return call([=](const NiEntryPoints &f) { return f.ibdev(board, pad, sad, tmo, eot, eos); }, -1);
    }
    int ibclr(int ud) override {
        return call([ud](const NiEntryPoints &f) { return f.ibclr(ud); });
    }
    int ibwrt(int ud, const QByteArray &data) override {
        // The job holds its own reference to the data, so the bytes stay valid for a write that
        // outlasts the wait.
        return call([ud, data](const NiEntryPoints &f) { return f.ibwrt(ud, data.constData(), long(data.size())); });
    }
    int ibrd(int ud, QByteArray &buffer, int count) override {
        // The job owns the bytes: a call that outlives the wait still has them.
        auto bytes = std::make_shared<QByteArray>(qMax(count, 0), '\0');
        const int sta = call([ud, bytes](const NiEntryPoints &f) {
            return f.ibrd(ud, bytes->data(), long(bytes->size()));
        });
        // The library's count is held between 0 and the buffer size before it cuts the bytes. With
        // 100 bytes asked for, a count of 12 gives 12 bytes and a negative count gives none.
        const qint64 got = qBound<qint64>(0, m_status.cntl, bytes->size());
        // A read that failed after some bytes arrived still hands those over; the error shows in
        // the returned status. After an expired wait the count is 0, so the buffer comes back
        // empty.
        buffer = (sta & ERR) && m_status.cntl <= 0 ? QByteArray() : bytes->left(got);
        return sta;
    }
    int ibonl(int ud, int v) override {
        return call([ud, v](const NiEntryPoints &f) { return f.ibonl(ud, v); });
    }

    // These four return what the last call() stored and do not touch the library, so the caller's
    // thread can ask for them.
    int ibsta() const override { return m_status.sta; }
    int iberr() const override { return m_status.err; }
    int ibcnt() const override { return m_status.cnt; }
    qint64 ibcntl() const override { return m_status.cntl; }

private:
    // Runs one library call on the GPIB thread and keeps its status. A call that
    // does not come back in time counts as a time-out.
    template <typename Call>
    int call(Call c, int failed = ERR | TIMO) {
        // Shared between this function and the job, so that a late call writes into memory that
        // still exists after the function has returned.
        struct Result {
            int value = 0;
            NiStatus status;
        };
        auto result = std::make_shared<Result>();
        // The job carries a copy of the table and does not reach through this object for it.
        const NiEntryPoints f = m_f;
        const bool ended = runOnGpibThread(
            [result, f, c] {
                // Call and status stay in one job, so no other queued call can come between them.
                result->value = c(f);
                result->status = readStatus(f);
            },
            kLibraryCallTimeoutMs);
        if (!ended) {
            // The shared result is not read here, as the worker may still be writing it. The
            // counts are set to 0 so that nothing is taken for transferred data.
            m_status = {ERR | TIMO, EABO, 0, 0};
            return failed;
        }
        m_status = result->status;
        return result->value;
    }

    LibraryLoader m_lib;
    NiEntryPoints m_f;
    NiStatus m_status;
};

} // namespace

std::unique_ptr<NiApi> loadNiLibrary(const QString &fileName) { return std::make_unique<NiLibrary>(fileName); }

} // namespace kx::gpib
