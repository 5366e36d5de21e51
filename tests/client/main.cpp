// A program that uses the library through its installed public headers only.
#include <kxError.h>

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    try {
        kx::Error::raise(kx::errTypeMismatch, QStringLiteral("client"));
    } catch (const kx::Error &e) {
        if (e.number() != 13)
            return 1;
        std::printf("%s\n", qPrintable(e.text()));
    }
    return 0;
}
