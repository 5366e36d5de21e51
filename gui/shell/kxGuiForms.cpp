#include "kxGuiForms.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void initGuiResources() { Q_INIT_RESOURCE(kxgui); }

#include <QImageReader>

namespace kxgui {
namespace {

void ensureResources() {
    // The resources sit in a static library, so nothing pulls them in unasked.
    static const bool done = (initGuiResources(), true);
    Q_UNUSED(done);
}

} // namespace

namespace {

// The resource of one picture at one size; empty for no picture.
QString picturePath(Picture which, QSize size) {
    ensureResources();
    static const char *const names[] = {"stop", "i2c", "lin", "serial", "commander"};
    const int i = int(which) - 1;
    if (i < 0 || i > 4)
        return QString();
    return QStringLiteral(":/kxgui/images/%1_%2x%3.png").arg(QLatin1String(names[i])).arg(size.width()).arg(size.height());
}

} // namespace

QPixmap picture(Picture which, QSize size) {
    const QString path = picturePath(which, size);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

void readOnePicture() { QImageReader(picturePath(Picture::ChipCommander, QSize(14, 12))).read(); }

QPixmap programPicture() { return picture(Picture::ChipCommander, QSize(44, 44)); }

QIcon programIcon() {
    QIcon icon;
    for (const QSize size : {QSize(14, 12), QSize(20, 18), QSize(32, 29), QSize(44, 44)})
        icon.addPixmap(picture(Picture::ChipCommander, size));
    return icon;
}

} // namespace kxgui
