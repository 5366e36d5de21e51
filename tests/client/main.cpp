// A program that uses the library through its installed public headers only.
#include <clsGPIBCore.h>
#include <clskxUtiLib.h>
#include <clsXTimer.h>
#include <colGPIBDevices.h>
#include <colRanges.h>
#include <kxError.h>
#include <kxLineListModel.h>
#include <kxTextFile.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Failed checks are counted, not fatal, so one run reports them all.
int failures = 0;

void expect(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}
} // namespace

int main(int argc, char **argv) {
    // Widgets need the application object, so it comes before the view below.
    QApplication app(argc, argv);
    try {
        kx::Error::raise(kx::errTypeMismatch, QStringLiteral("client"));
    } catch (const kx::Error &e) {
        expect(e.number() == 13, "error number");
        std::printf("%s\n", qPrintable(e.text()));
    }

    clskxUtiLib util;
    const QString version = util.GetkxLibVersion();
    std::printf("%s\n", qPrintable(version));
    expect(version.startsWith(QStringLiteral("kxLib ")) && version.endsWith(QStringLiteral("_RJN")), "version");
    expect(util.HexX(255).toString() == QStringLiteral("FFh"), "HexX");
    expect(util.PadL(QStringLiteral("5"), 3, QStringLiteral("0")) == QStringLiteral("005"), "PadL");
    expect(util.HexToDec(QStringLiteral("1fh")) == 31, "HexToDec");
    // Fields count from 1: number 2 of a;b;c is b.
    expect(util.TextParser(QStringLiteral("a;b;c"), QStringLiteral(";"), 2) == QStringLiteral("b"), "TextParser");
    // Each argument is a bit position: 1 + 4 + 128 = 133 = 0x85.
    expect(util.GetBitsMask(0, 2, 7) == 0x85, "GetBitsMask");
    expect(util.ImageList().count() == 28, "ImageList");

    colRanges ranges;
    ranges.AddList(QStringLiteral("R1:Too high, 2, [0..5], False, "));
    // The item is found by the part before the colon, and its text must match the input down to
    // the trailing comma and space.
    expect(ranges.Item(QStringLiteral("R1"))->ListRange() == QStringLiteral("R1:Too high, 2, [0..5], False, "),
           "range list text");
    // Declared before the rack that gets its address, so it is destroyed after it.
    clsGPIBCore core;
    expect(!core.Initialised() && core.SupportType() == typGPIB_NotRecognised, "GPIB core");
    colGPIBDevices rack;
    rack.Init(&core);
    expect(rack.Count() == 0 && rack.ListID().isEmpty() && !rack.Exists(QStringLiteral("V1")), "device rack");

    clsXTimer watch;
    watch.StartTimer();
    util.WAITMS(20);
    // Only the lower bound is checked, because a loaded machine may stretch the wait.
    expect(watch.LapTime().toDouble() >= 20.0, "WAITMS");

    kx::LineListModel lines;
    kx::LineListView view;
    view.setLineModel(&lines);
    lines.appendLines({QStringLiteral("T<:000000:C0 81:8 'GetFullStatus"), QStringLiteral("R>:      :C1 01")});
    // Flushed before counting, so that the appended lines have reached both the model and the
    // view.
    lines.flush();
    expect(lines.count() == 2 && view.model()->rowCount() == 2, "LineListModel");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.I2C"));
    // The umlaut is outside ASCII, so the round trip also shows that writing and reading agree on
    // its encoding.
    const QString text = kx::joinLines({QStringLiteral("\"'Zähler\""), QStringLiteral("\"W=:000100:*** WAIT ***\"")});
    expect(kx::writeAnsiFileAtomic(path, text).ok, "writeAnsiFileAtomic");
    kx::TextFileResult read;
    expect(kx::readAnsiFile(path, &read) == text && read.ok, "readAnsiFile");
    // The count itself is no exit status: where only the low 8 bits are kept, 256 failures would
    // read as 0.
    return failures == 0 ? 0 : 1;
}
