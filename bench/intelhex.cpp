// Reads and writes a 4 MiB image with clsIntelHex and with srec_cat in the same
// run, file to file on the same data, checks every output, and prints both
// times and ours over srec_cat's (best of a few runs each). Ours run in this
// process, srec_cat as a process of its own: its start alone (a "-version" run)
// is printed beside, so that the ratio can be read fairly.
#include "clsIntelHex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>

namespace {

constexpr int kImageSize = 4 * 1024 * 1024;
constexpr int kRecord = 32;
constexpr int kRuns = 3;

QByteArray image() {
    QByteArray bin(kImageSize, '\0');
    QRandomGenerator rng(1);
    for (auto &b : bin)
        b = char(rng.bounded(256));
    return bin;
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Binary file to hex file.
void writeOurs(const QString &binPath, const QString &hexPath) {
    const QByteArray bin = fileBytes(binPath);
    clsIntelHex h;
    h.CreateFile(hexPath);
    for (int i = 0; i < bin.size(); i += kRecord) {
        h.setLinAddrHi(i >> 16);
        h.LinWriteData(i & 0xFFFF, QByteArray::fromRawData(bin.constData() + i, qMin(kRecord, int(bin.size()) - i)));
    }
    h.CloseFile();
}

// Hex file to binary file (linear addresses from 0, as the image is).
void readOurs(const QString &hexPath, const QString &binPath) {
    QByteArray bin;
    clsIntelHex h;
    h.OpenFile(hexPath);
    while (int n = h.ReadData()) {
        const qint64 at = qint64(h.LinAddrHi()) * 65536 + h.LinAddrLo();
        if (bin.size() < at + n)
            bin.resize(at + n);
        std::memcpy(bin.data() + at, h.Data().constData(), size_t(n));
    }
    h.CloseFile();
    writeBytes(binPath, bin);
}

void runSrecCat(const QStringList &args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable("srec_cat"), args);
    p.waitForFinished(-1);
}

double bestMs(const std::function<void()> &step) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable("srec_cat").isEmpty()) {
        std::fprintf(stderr, "srec_cat not found\n");
        return 1;
    }
    QTemporaryDir dir;
    const QByteArray bin = image();
    const QString binPath = dir.filePath("img.bin"), ours = dir.filePath("ours.hex"),
                  theirs = dir.filePath("theirs.hex"), oursBack = dir.filePath("ours.bin"),
                  theirsBack = dir.filePath("theirs.bin"), crossBack = dir.filePath("cross.bin");
    writeBytes(binPath, bin);

    const double ourWrite = bestMs([&] { writeOurs(binPath, ours); });
    const double theirWrite = bestMs([&] {
        runSrecCat({binPath, "-binary", "-o", theirs, "-intel", "--address-length=4", "-obs=" + QString::number(kRecord)});
    });
    // Both read the same file: the one we wrote.
    const double ourRead = bestMs([&] { readOurs(ours, oursBack); });
    const double theirRead = bestMs([&] { runSrecCat({ours, "-intel", "-o", theirsBack, "-binary"}); });
    // And we read what srec_cat wrote.
    readOurs(theirs, crossBack);
    const double theirStart = bestMs([&] { runSrecCat({"-version"}); });

    bool ok = true;
    for (const auto &[what, path] : {std::pair{"our read of our file", oursBack},
                                     std::pair{"srec_cat's read of our file", theirsBack},
                                     std::pair{"our read of srec_cat's file", crossBack}}) {
        if (fileBytes(path) != bin) {
            std::printf("MISMATCH: %s differs from the image\n", what);
            ok = false;
        }
    }
    std::printf("clsIntelHex write %.1f ms, read %.1f ms\n", ourWrite, ourRead);
    std::printf("srec_cat    write %.1f ms, read %.1f ms (its process start alone, a -version run: %.1f ms)\n",
                theirWrite, theirRead, theirStart);
    std::printf("ratio ours/srec_cat: write %.2f, read %.2f (goal <= 0.20)\n", ourWrite / theirWrite,
                ourRead / theirRead);
    return ok ? 0 : 1;
}
