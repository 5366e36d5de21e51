// The smallest MDI program, the reference of the start-up benchmark: a main
// window with an MDI area, reporting when it is shown as the GUI program does.
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QMdiArea);
    window.resize(1024, 768);
    window.show();
    QTimer::singleShot(0, &app, [&] {
        std::fprintf(stderr, "kxgui-startup shown %s\n",
                     QByteArray::number(double(sinceStart.nsecsElapsed()) / 1e6, 'f', 3).constData());
        std::fflush(stderr);
        QCoreApplication::quit();
    });
    const int code = app.exec();
    std::fprintf(stderr, "kxgui-startup ended %s\n",
                     QByteArray::number(double(sinceStart.nsecsElapsed()) / 1e6, 'f', 3).constData());
    return code;
}
