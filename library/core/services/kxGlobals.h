#pragma once
// Library-wide state and look-ups: the application path, windows and controls
// by name, the icon pictures, the parallel-port base addresses and two text
// formatters.
#include <QList>
#include <QPixmap>
#include <QString>
#include <QtGlobal>

class QObject;
class QWidget;

namespace kx {
class ImageList;
}

namespace kxGlobals {

// Base address of LPT n: 1 → 0x378, 2 → 0x278, 3 → 0 (the USB adapter);
// any other number raises 1001.
qint16 GetLPTAdr(qint32 port);
// True when the file can be opened for reading.
bool FileExists(const QString &path);
// "[d]d hh:mm:ss.mmm".
QString FormatElapsedMs(qint32 ms);
// "name" or "name(index)"; "Nothing" for no control.
QString DescribeCtrl(const QObject *ctl);
// The name of the control's window; "Nothing" for no control.
QString DescribeCtrlParent(const QObject *ctl);
// The first control of F named Name (and, unless Index is -1, with that index);
// nullptr when none. A named control outside an indexed group raises 343 when an
// Index is asked for.
QObject *GetCtrlByName(const QWidget *F, const QString &Name, qint16 Index = -1, bool caseInsensitive = false);
// The host's windows first, then the library's loaded windows; nullptr when none.
QWidget *GetFormByName(const QString &FormName, bool caseInsensitive = false);
// The 28 pictures of the icon window's image list.
const QList<QPixmap> &GetIconImages();
kx::ImageList &GetIconImageList();
// The hidden icon window, created on first use.
QWidget *GetIconWindow();
// "ERROR !code: Msg" for object errors, else "ERROR n: Msg" / "ERROR: Msg".
QString FormatErrorLine(qint32 n, const QString &Msg);

QString GetAppPath();
void SetAppPath(const QString &path);
// The folder for the library's own files (results, automatic saves): the
// application folder, else the per-user data folder (created when missing).
QString GetDataFolder();

} // namespace kxGlobals
