/*
 * Sends each request to the installed desktop, or to Qt's own services when none is installed.
 */
#include "kxDesktop.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace kxgui {
namespace {

class RealDesktop final : public Desktop {
public:
    bool openUrl(const QUrl &url) override { return QDesktopServices::openUrl(url); }
    // The argument list is separate and empty, so a path with spaces stays one program name.
    bool startProgram(const QString &program) override { return QProcess::startDetached(program, {}); }
};

Desktop *g_desktop = nullptr;

} // namespace

Desktop &desktop() {
    static RealDesktop real;
    return g_desktop ? *g_desktop : real;
}

void setDesktop(Desktop *d) { g_desktop = d; }

} // namespace kxgui
