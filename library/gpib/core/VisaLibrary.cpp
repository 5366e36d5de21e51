// The VISA layer over a VISA library loaded at run time (libvisa.so). Calls run
// on the GPIB thread; every text buffer VISA writes into has the size its API
// requires.
#include "gpib/core/GpibBackEnds.h"
#include "gpib/core/GpibLibraryLoader.h"
#include "gpib/core/GpibWorker.h"

#include <memory>

namespace kx::gpib {
namespace {

// Nothing checks a resolved address against its type, so each signature here must match the
// library's own, down to the width of the integers.
struct VisaEntryPoints {
    qint32 (*viOpenDefaultRM)(quint32 *) = nullptr;
    qint32 (*viStatusDesc)(quint32, qint32, char *) = nullptr;
    qint32 (*viFindRsrc)(quint32, const char *, quint32 *, quint32 *, char *) = nullptr;
    qint32 (*viFindNext)(quint32, char *) = nullptr;
    qint32 (*viOpen)(quint32, const char *, quint32, quint32, quint32 *) = nullptr;
    qint32 (*viClose)(quint32) = nullptr;
    qint32 (*viPrintf)(quint32, const char *, ...) = nullptr;
    qint32 (*viRead)(quint32, unsigned char *, quint32, quint32 *) = nullptr;
};

// A text VISA wrote into a buffer of VI_FIND_BUFLEN, up to its NUL.
QByteArray textOf(const char *buffer) { return QByteArray(buffer, int(qstrnlen(buffer, VI_FIND_BUFLEN))); }

class VisaLibrary final : public VisaApi {
public:
    explicit VisaLibrary(const QString &fileName) : m_lib(fileName) {
        m_f.viOpenDefaultRM = m_lib.required<decltype(m_f.viOpenDefaultRM)>("viOpenDefaultRM");
        m_f.viStatusDesc = m_lib.required<decltype(m_f.viStatusDesc)>("viStatusDesc");
        m_f.viFindRsrc = m_lib.required<decltype(m_f.viFindRsrc)>("viFindRsrc");
        m_f.viFindNext = m_lib.required<decltype(m_f.viFindNext)>("viFindNext");
        m_f.viOpen = m_lib.required<decltype(m_f.viOpen)>("viOpen");
        m_f.viClose = m_lib.required<decltype(m_f.viClose)>("viClose");
        m_f.viPrintf = m_lib.required<decltype(m_f.viPrintf)>("viPrintf");
        m_f.viRead = m_lib.required<decltype(m_f.viRead)>("viRead");
    }

    qint32 viOpenDefaultRM(quint32 *rm) override {
        // VISA writes into memory that the job co-owns, not through the caller's pointer, which
        // may be gone when a late call ends. After an expired wait the caller gets 0 and
        // VI_ERROR_TMO.
        auto out = std::make_shared<quint32>(0);
        const Outcome r = call([out](const VisaEntryPoints &f) { return f.viOpenDefaultRM(out.get()); });
        *rm = r.ended ? *out : 0;
        return r.status;
    }
    qint32 viStatusDesc(quint32 object, qint32 status, QString *description) override {
        // Filled with NULs beforehand, so textOf finds an empty text if the library writes
        // nothing.
        auto buf = std::make_shared<QByteArray>(VI_FIND_BUFLEN, '\0');
        const Outcome r = call([=](const VisaEntryPoints &f) { return f.viStatusDesc(object, status, buf->data()); });
        *description = r.ended ? QString::fromLatin1(textOf(buf->constData())) : QString();
        return r.status;
    }
    qint32 viFindRsrc(quint32 rm, const QByteArray &expression, quint32 *findList, quint32 *count,
                      QByteArray *description) override {
        // The three outputs share one block, which lives until both this method and the job have
        // let go of it.
        struct Out {
            quint32 list = 0, count = 0;
            QByteArray desc = QByteArray(VI_FIND_BUFLEN, '\0');
        };
        auto out = std::make_shared<Out>();
        // The capture takes copies of the handle, the expression and the shared pointer. The
        // caller's three output pointers must stay out of the job and are set only after it has
        // ended.
        const Outcome r = call([=](const VisaEntryPoints &f) {
            return f.viFindRsrc(rm, expression.constData(), &out->list, &out->count, out->desc.data());
        });
        *findList = r.ended ? out->list : 0;
        *count = r.ended ? out->count : 0;
        *description = r.ended ? textOf(out->desc.constData()) : QByteArray();
        return r.status;
    }
    qint32 viFindNext(quint32 findList, QByteArray *description) override {
        auto buf = std::make_shared<QByteArray>(VI_FIND_BUFLEN, '\0');
        const Outcome r = call([=](const VisaEntryPoints &f) { return f.viFindNext(findList, buf->data()); });
        *description = r.ended ? textOf(buf->constData()) : QByteArray();
        return r.status;
    }
    qint32 viOpen(quint32 rm, const QByteArray &resource, quint32 accessMode, quint32 timeout,
                  quint32 *vi) override {
        auto out = std::make_shared<quint32>(0);
        // The resource name is captured by value, so its characters stay in place even if the
        // caller's array goes away while the library is still opening.
        const Outcome r = call([=](const VisaEntryPoints &f) {
            return f.viOpen(rm, resource.constData(), accessMode, timeout, out.get());
        });
        *vi = r.ended ? *out : 0;
        return r.status;
    }
    qint32 viClose(quint32 object) override {
        return call([object](const VisaEntryPoints &f) { return f.viClose(object); }).status;
    }
    qint32 viPrintf(quint32 vi, const QByteArray &format, const QByteArray &argument) override {
        // The argument passes through C varargs as one char pointer. The format may therefore hold
        // just one conversion, and it must be one that takes a string, such as %s; a numeric one
        // would misread the pointer.
        return call([=](const VisaEntryPoints &f) { return f.viPrintf(vi, format.constData(), argument.constData()); })
            .status;
    }
    qint32 viRead(quint32 vi, QByteArray &buffer, quint32 count) override {
        struct Out {
            QByteArray bytes;
            quint32 got = 0;
        };
        // The read buffer is made at its full size before the job starts, because the library
        // writes straight into it. count is converted to int for this, so it has to fit into one.
        auto out = std::make_shared<Out>();
        out->bytes = QByteArray(int(count), '\0');
        const Outcome r = call([=](const VisaEntryPoints &f) {
            return f.viRead(vi, reinterpret_cast<unsigned char *>(out->bytes.data()), count, &out->got);
        });
        // The library's count is cut to the size asked for: with count 100, a got of 12 gives 12
        // bytes. Only an expired wait empties the buffer; a call that ended with an error status
        // still hands over the bytes it counted.
        buffer = r.ended ? out->bytes.left(int(qMin(out->got, count))) : QByteArray();
        return r.status;
    }

private:
    // ended has to be kept apart from status, because VI_ERROR_TMO can also come from a call that
    // did return. Only when ended is true may the outputs be read.
    struct Outcome {
        bool ended;
        qint32 status;
    };
    // Runs one library call on the GPIB thread. A call that does not come back
    // in time counts as a time-out, and whatever it wrote so far is not read:
    // the library may still be writing it.
    template <typename Call>
    Outcome call(Call c) {
        // On the heap and shared with the job, because a late call still stores its status after
        // this function has returned.
        auto status = std::make_shared<qint32>(VI_ERROR_TMO);
        const VisaEntryPoints f = m_f;
        if (!runOnGpibThread([status, f, c] { *status = c(f); }, kLibraryCallTimeoutMs))
            return {false, VI_ERROR_TMO};
        // The worker sets its done flag after the job has stored the status, so the value is
        // complete by the time it is read here.
        return {true, *status};
    }

    LibraryLoader m_lib;
    VisaEntryPoints m_f;
};

} // namespace

std::unique_ptr<VisaApi> loadVisaLibrary(const QString &fileName) { return std::make_unique<VisaLibrary>(fileName); }

} // namespace kx::gpib
