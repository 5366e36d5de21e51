#include "kxGuiForms.h"

// Q_INIT_RESOURCE must be used outside any namespace.
static void initGuiResources() { Q_INIT_RESOURCE(kxgui); }

namespace kxgui {
namespace {

void ensureResources() {
    // The resources sit in a static library, so nothing pulls them in unasked.
    static const bool done = (initGuiResources(), true);
    Q_UNUSED(done);
}

} // namespace

QPixmap picture(Picture which, QSize size) {
    ensureResources();
    static const char *const names[] = {"stop", "i2c", "lin", "serial", "commander"};
    const int i = int(which) - 1;
    if (i < 0 || i > 4)
        return QPixmap();
    return QPixmap(QStringLiteral(":/kxgui/images/%1_%2x%3.png")
                       .arg(QLatin1String(names[i]))
                       .arg(size.width())
                       .arg(size.height()));
}

QPixmap programPicture() { return picture(Picture::ChipCommander, QSize(44, 44)); }

} // namespace kxgui
