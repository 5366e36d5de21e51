// Reads and writes a 4 MiB image with clsIntelHex and with srec_cat in the same
// run and prints our time over srec_cat's.
#include "clsIntelHex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kImageSize = 4 * 1024 * 1024;
constexpr int kRecord = 32;

QByteArray image() {
    QByteArray bin(kImageSize, '\0');
    QRandomGenerator rng(1);
    for (auto &b : bin)
        b = char(rng.bounded(256));
    return bin;
}

void writeOurs(const QString &path, const QByteArray &bin) {
    clsIntelHex h;
    h.CreateFile(path);
    for (int i = 0; i < bin.size(); i += kRecord) {
        h.setLinAddrHi(i >> 16);
        h.LinWriteData(i & 0xFFFF, bin.mid(i, kRecord));
    }
    h.CloseFile();
}

qint64 readOurs(const QString &path) {
    clsIntelHex h;
    h.OpenFile(path);
    qint64 total = 0;
    while (int n = h.ReadData())
        total += n;
    h.CloseFile();
    return total;
}

double runSrecCat(const QStringList &args) {
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStandardPaths::findExecutable("srec_cat"), args);
    p.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray bin = image();
    const QString binPath = dir.filePath("img.bin"), ours = dir.filePath("ours.hex"),
                  theirs = dir.filePath("theirs.hex");
    QFile f(binPath);
    f.open(QIODevice::WriteOnly);
    f.write(bin);
    f.close();
    if (QStandardPaths::findExecutable("srec_cat").isEmpty()) {
        std::fprintf(stderr, "srec_cat not found\n");
        return 1;
    }
    QElapsedTimer t;
    t.start();
    writeOurs(ours, bin);
    const double ourWrite = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    const qint64 n = readOurs(ours);
    const double ourRead = double(t.nsecsElapsed()) / 1e6;
    const double theirWrite = runSrecCat({binPath, "-binary", "-o", theirs, "-intel", "--address-length=4",
                                          "-obs=" + QString::number(kRecord)});
    const double theirRead = runSrecCat({ours, "-intel", "-o", dir.filePath("back.bin"), "-binary"});
    std::printf("clsIntelHex write %.1f ms, read %.1f ms (%lld bytes)\n", ourWrite, ourRead, n);
    std::printf("srec_cat    write %.1f ms, read %.1f ms\n", theirWrite, theirRead);
    std::printf("ratio ours/srec_cat: write %.2f, read %.2f\n", ourWrite / theirWrite, ourRead / theirRead);
    return 0;
}
