#pragma once
// Opening documents and addresses and starting other programs: the product
// hands them to the desktop; tests install a recorder.
#include <QString>

class QUrl;

namespace kxgui {

class Desktop {
public:
    virtual ~Desktop() = default;
    // A file, folder or web address in the program the desktop associates with
    // it; false when nothing took it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Starts a program detached, without a shell; false when it did not start.
    virtual bool startProgram(const QString &program) = 0;
};

// The desktop in force (QDesktopServices and QProcess unless a test installed another).
Desktop &desktop();
// Installs a desktop (not owned); nullptr restores the real one.
void setDesktop(Desktop *d);

} // namespace kxgui
