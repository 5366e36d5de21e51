// Renders every form of the form table, in each of its modes, to a PNG file:
//   kx_shots <folder> [point size]
// The pictures are taken offscreen, so no display and no hardware are needed;
// the forms open on a 1280x800 screen, as on a small laptop. Clipped controls,
// and controls no scrolling brings into view, are listed on stderr.
#include "FormTable.h"

#include "ScriptedPrompter.h"
#include "core/services/kxGlobals.h"
#include "kxScreen.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWidget>

namespace {

QString fileName(const QString &caseName, int pointSize) {
    QString name = caseName;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    if (pointSize > 0)
        name += QStringLiteral("_%1pt").arg(pointSize);
    return name + QStringLiteral(".png");
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The panels' settings files and the tool's own settings stay out of the user's folders.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kx_shots"));
    QTextStream err(stderr);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        err << "usage: kx_shots <folder> [point size]\n";
        return 2;
    }
    const QDir folder(args.at(1));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        err << "cannot create " << folder.path() << "\n";
        return 1;
    }
    const int pointSize = args.size() == 3 ? args.at(2).toInt() : 0;
    if (pointSize > 0) {
        QFont f = QApplication::font();
        f.setPointSize(pointSize);
        QApplication::setFont(f);
    }
    QTemporaryDir appFolder;
    kxGlobals::SetAppPath(appFolder.path());
    kx::sim::ScriptedPrompter prompter;  // no message box may wait for an answer
    kx::setScreenArea(QRect(0, 0, 1280, 800));

    int written = 0;
    for (const kx::forms::FormRow &row : kx::forms::formTable()) {
        for (const QString &mode : kx::forms::modesOf(row)) {
            kx::forms::OpenedForm form = row.open(mode);
            kx::forms::showSettled(form.window);
            const QString name = kx::forms::caseName(row, mode);
            for (const QString &c : kx::forms::clippedControls(form.window))
                err << name << ": " << c << "\n";
            for (const QString &c : kx::forms::unreachableControls(form.window))
                err << name << ": " << c << "\n";
            const QString path = folder.filePath(fileName(name, pointSize));
            if (!form.window->grab().save(path)) {
                err << "cannot write " << path << "\n";
                return 1;
            }
            ++written;
            form.keep.reset();
            QCoreApplication::processEvents();
        }
    }
    QTextStream(stdout) << written << " pictures in " << folder.path() << "\n";
    return 0;
}
