// The wait routine, files, version text and platform queries of UtiLib.
#include "core/runtime/UtiLib.h"

#include "clsXTimer.h"
#include "kxCtrlProps.h"
#include "core/services/kxGlobals.h"
#include "kxTextFile.h"
#include "core/runtime/kxVariant.h"
#include "kxClock.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QFileInfo>
#include <QIODevice>
#include <QPointer>
#include <cmath>

namespace UtiLib {

// ---- Waiting ---------------------------------------------------------------------

clsXTimer &SharedStopwatch() {
    static clsXTimer *watch = new clsXTimer;  // lives until the library is unloaded
    return *watch;
}

void WAITMS(qint32 DelayMs, bool AllowDoEvents, const QVariant *Status) {
    WAITMS(SharedStopwatch(), DelayMs, AllowDoEvents, Status);
}

void WAITMS(clsXTimer &stopwatch, qint32 DelayMs, bool AllowDoEvents, const QVariant *Status) {
    QPointer<clsXTimer> watch(&stopwatch);
    watch->StartTimer();
    for (;;) {
        // A handler may restart the stopwatch (a nested wait on it); the remaining
        // time is then measured from that later start.
        const double elapsed = watch->runTimeMs();
        if (elapsed >= DelayMs)
            return;
        if (AllowDoEvents && Status && !kx::isNullValue(*Status) && kx::equalsNumber(*Status, 0))
            return;
        // Lets pending events run, then sleeps in the dispatcher until the next
        // event or the deadline, instead of spinning on the counter.
        kx::currentClock().waitForEvents(int(std::ceil(DelayMs - elapsed)));
        if (!watch)
            return;  // the stopwatch's owner was released by a handler
        watch->StopTimer();
    }
}

// ---- Version and platform ---------------------------------------------------------

QString GetLibVersionText() { return QStringLiteral("kxLib " KXLIB3_VERSION_TEXT); }

enumOSVersion GetOSVersion() {
    // The GPIB core picks its back ends by this; a current Linux offers what the
    // NT line offered (no 9x limitations).
    return OS_NT;
}

bool IsOsVersionNT() { return GetOSVersion() == OS_NT; }

bool IsRuntime() { return true; }

qint16 FindItemByCaption(const QList<QObject *> &group, const QString &caption) {
    for (qint16 i = 0; i < group.size(); ++i) {
        for (QObject *el : group) {
            if (kx::ctrlIndex(el) != i)
                continue;
            if (QString::compare(kx::getCtrlProperty(el, QStringLiteral("Caption")).toString(), caption,
                                 Qt::CaseInsensitive) == 0)
                return i;
            break;
        }
    }
    return -1;
}

// ---- Files -------------------------------------------------------------------------------


QString ReadFile(const QString &filename) {
    if (!kxGlobals::FileExists(filename))
        kx::Error::raise(kx::errBadFileNameOrNumber, QStringLiteral("ReadFile"));
    kx::TextFileResult r;
    const QString text = kx::readAnsiFile(filename, &r);
    if (!r.ok)
        throw kx::Error(57, QStringLiteral("Device I/O error: ") + r.error, QStringLiteral("ReadFile"));
    return text;
}

QString WriteFile(const QString &Data, QIODevice *FH, const QString &FileSpec, bool SuppressOverwriteWarning) {
    if (!SuppressOverwriteWarning && QFileInfo::exists(FileSpec) && !FileSpec.isEmpty()) {
        if (kx::prompter().msgBox(QStringLiteral("File exists. Overwrite?\r\n") + FileSpec, kx::vbOKCancel,
                                  QStringLiteral("WriteFile"))
            != kx::vbOK)
            return QString();
    }
    if (FH) {
        if (!FH->isOpen() || !FH->isWritable())
            kx::Error::raise(kx::errBadFileNameOrNumber, QStringLiteral("WriteFile"));
        const QByteArray bytes = kx::toAnsi(Data);
        if (FH->write(bytes) != bytes.size())
            throw kx::Error(57, QStringLiteral("Device I/O error: ") + FH->errorString(), QStringLiteral("WriteFile"));
        return QString();
    }
    if (FileSpec.isEmpty())
        kx::Error::raise(kx::errBadFileNameOrNumber, QStringLiteral("WriteFile"));
    const kx::TextFileResult r = kx::writeAnsiFileAtomic(FileSpec, Data);
    if (!r.ok)
        throw kx::Error(kx::errPathFileAccess,
                        QStringLiteral("Path/File access error: ") + r.error, QStringLiteral("WriteFile"));
    return QString();
}

} // namespace UtiLib
