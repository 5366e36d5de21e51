/*
 * Helpers for looking up forms and controls by name, formatting times and error messages, and
 * locating files and folders. The lookups walk the form and control lists kept in namespace kx and
 * return null when nothing matches. The one state held here is the application path, which
 * SetAppPath stores and GetDataFolder prefers over the per-user folder.
 */
#include "core/services/kxGlobals.h"

#include "kxControls.h"
#include "kxImageList.h"
#include "kxError.h"
#include "kxHostWindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

namespace kxGlobals {
namespace {

// The string is built on first use and returned by reference, so the setter can assign through it.
QString &appPath() {
    static QString path;
    return path;
}

bool sameName(const QString &a, const QString &b, bool caseInsensitive) {
    return QString::compare(a, b, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

QString twoDigits(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

qint16 GetLPTAdr(qint32 port) {
    switch (port) {
    case 1: return 0x378;
    case 2: return 0x278;
    case 3: return 0;  // the parallel port behind the FTDI USB adapter
    default:
        throw kx::Error(1001, QStringLiteral("Unknown port adress requested"), QStringLiteral("kxGlobals/GetLPTAdr"));
    }
}

// A directory fails isFile; the trial open then rejects a file that exists but cannot be read.
bool FileExists(const QString &path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile f(path);
    return f.open(QIODevice::ReadOnly);
}

// For example, 90061001 gives "1d 01:01:01.001" and -1500 gives "-00:00:01.500"; the day part is
// left out below one day.
QString FormatElapsedMs(qint32 ms) {
    // A negative time is shown as its magnitude with a minus sign.
    qint64 v = ms;
    QString sign;
    if (v < 0) {
        sign = QStringLiteral("-");
        // In 64 bits even the lowest qint32, -2147483648, can be negated without overflow.
        v = -v;
    }
    const qint64 days = v / 86400000;
    const qint64 inDay = v % 86400000;
    const qint64 secs = inDay / 1000;  // seconds are cut, never rounded up
    QString out = sign;
    if (days >= 1)
        out += QStringLiteral("%1d ").arg(days);
    out += twoDigits(secs / 3600) + QLatin1Char(':') + twoDigits(secs / 60 % 60) + QLatin1Char(':')
        + twoDigits(secs % 60) + QLatin1Char('.') + QStringLiteral("%1").arg(v % 1000, 3, 10, QLatin1Char('0'));
    return out;
}

QString DescribeCtrl(const QObject *ctl) {
    if (!ctl)
        return QStringLiteral("Nothing");
    if (kx::isCtrlArray(ctl))
        return QStringLiteral("%1(%2)").arg(ctl->objectName()).arg(kx::ctrlIndex(ctl));
    return ctl->objectName();
}

QString DescribeCtrlParent(const QObject *ctl) {
    if (!ctl)
        return QStringLiteral("Nothing");
    const QWidget *form = kx::formOf(const_cast<QObject *>(ctl));
    return form ? form->objectName() : QStringLiteral("Nothing");
}

// An Index of -1 takes the first control with the name, array member or not. With any other Index,
// a match outside a control array raises an error rather than being skipped.
QObject *GetCtrlByName(const QWidget *F, const QString &Name, qint16 Index, bool caseInsensitive) {
    if (!F)
        return nullptr;
    for (QObject *c : kx::formControls(F)) {
        if (!sameName(c->objectName(), Name, caseInsensitive))
            continue;
        if (Index == -1)
            return c;
        if (!kx::isCtrlArray(c))
            kx::Error::raise(kx::errNotAnArray, QStringLiteral("GetCtrlByName"));
        if (kx::ctrlIndex(c) == Index)
            return c;
    }
    return nullptr;
}

// Host forms are searched first, so they win over a library form of the same name.
QWidget *GetFormByName(const QString &FormName, bool caseInsensitive) {
    for (const QList<QWidget *> &forms : {kx::hostForms(), kx::libraryForms()})
        for (QWidget *w : forms)
            if (w && sameName(w->objectName(), FormName, caseInsensitive))
                return w;
    return nullptr;
}

const QList<QPixmap> &GetIconImages() { return GetIconImageList().pictures(); }

QString FormatErrorLine(qint32 n, const QString &Msg) {
    const quint32 u = quint32(n);
    const quint32 base = quint32(kx::kObjectErrorBase);
    // Compared unsigned, with all bits of the base required. The printed number is the offset from
    // base plus 512, so n equal to the base itself prints "!-512".
    if ((u & base) == base)
        return QStringLiteral("ERROR !%1: %2").arg(qint32(u - base - 512)).arg(Msg);
    if (n == 0)
        return QStringLiteral("ERROR: ") + Msg;
    return QStringLiteral("ERROR %1: %2").arg(n).arg(Msg);
}

QString GetAppPath() { return appPath(); }

void SetAppPath(const QString &path) { appPath() = path; }

// A path set later through SetAppPath changes the answer of the next call. Only the fallback
// folder is created here.
QString GetDataFolder() {
    // The application folder stands in for the library's folder, which need not be writable.
    if (!appPath().isEmpty())
        return appPath();
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

} // namespace kxGlobals
