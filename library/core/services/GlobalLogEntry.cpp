#include "GlobalLogEntry.h"

#include "core/services/kxLogConsole.h"

#include <QCoreApplication>
#include <QThread>

void GlobalLogEntry(const QString &text) {
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The console is a window: a line from another thread is handed to the UI thread, not lost.
        QMetaObject::invokeMethod(app, [text] { kx::logConsole().logentry(text); }, Qt::QueuedConnection);
        return;
    }
    kx::logConsole().logentry(text);
}
