#pragma once
// The log interpreter's tests: a recording host that logs every command it is
// handed, answers Continue from a script, can change a command and can throw;
// and a fixture with one initialised log on the virtual clock.
#include "clsLogInterpret.h"
#include "core/services/kxGlobals.h"
#include "kxTestFixture.h"
#include "QtPrinters.h"
#include "kxTestFiles.h"
#include "w2tap/frmLogInterpret.h"

#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <functional>

namespace kx::test {

class RecordingHost : public QObject {
public:
    template <typename Source>
    explicit RecordingHost(Source &source) {
        connect(&source, &Source::RunCommandRequest, this, [this](QString &command, enumRunStatus &cont) {
            handle(command, cont);
        });
    }

    QStringList commands;               // every command as handed over
    QList<double> times;                // the virtual time of each
    QMap<QString, enumRunStatus> answer;  // Continue for a command
    QMap<QString, QString> rewrite;     // a command's new text
    QString throwAt;                    // the command whose handler throws
    std::function<void(QString &)> also;  // anything else the handler does

    // The commands without the run's frame ("@RUN", "@DONE").
    QStringList executed() const {
        QStringList out;
        for (const QString &c : commands)
            if (c != QLatin1String("@RUN") && !c.startsWith(QLatin1String("@DONE")))
                out << c;
        return out;
    }
    int count(const QString &prefix) const {
        int n = 0;
        for (const QString &c : commands)
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    void handle(QString &command, enumRunStatus &cont) {
        commands << command;
        times << currentClock().nowMs();
        if (also)
            also(command);
        if (!throwAt.isEmpty() && command == throwAt)
            throw Error(1234, QStringLiteral("host failed"), QStringLiteral("host"));
        if (answer.contains(command))
            cont = answer.value(command);
        if (rewrite.contains(command))
            command = rewrite.value(command);
    }
};

class LogTest : public KxTest {
protected:
    void SetUp() override {
        kxGlobals::SetAppPath(tempDir.path());
        useVirtualClock();
        log.Init(true);
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KxTest::TearDown();
    }

    frmLogInterpret &w() { return *frmLogInterpret::of(log); }
    // A log of these lines, the first one current, not marked as changed.
    void setLines(const QStringList &lines) {
        w().ClearLog();
        // A placeholder first, so that an empty first line is not taken for the empty log.
        for (int i = 0; i < lines.size(); ++i)
            w().Entry(QStringLiteral("x"));
        for (int i = 0; i < lines.size(); ++i)
            w().ReplaceLine(i, lines.at(i));
        w().Jump(0);
        w().SetFileChanged(false);
    }
    QStringList lines() { return w().lines(); }

    clsLogInterpret log;
};

} // namespace kx::test
