#pragma once
// Shared set-up of the parallel-port tests: the register-file port, the
// simulated USB adapter, the log console's lines and a recorder of the port's
// events.
#include "FpgaAdapterSim.h"
#include "LptRegisterFile.h"
#include "clsLPT.h"
#include "core/windows/frmWinQuillCC.h"
#include "kxLineListModel.h"
#include "core/services/kxGlobals.h"
#include "kxTestFixture.h"

#include <QApplication>
#include <QStringList>

namespace kx::test {

// Records the events of a port object as short texts: "PV2=FE" (PreValidate),
// "TR0=5A" (DataTransferedToReg), "T=5A" (DataTransfered), "NT"
// (DataNotTransfered), "RD1=78" (DataRead).
class LptEvents : public QObject {
public:
    explicit LptEvents(clsLPT &lpt) {
        connect(&lpt, &clsLPT::PreValidate, this, [this](enumLPTRegOffset r, quint8 &v) {
            add(QStringLiteral("PV%1=%2").arg(int(r)).arg(hex(v)));
            if (replaceWith >= 0 && int(r) == replaceOffset)
                v = quint8(replaceWith);
        });
        connect(&lpt, &clsLPT::DataTransferedToReg, this, [this](enumLPTRegOffset r, quint8 v) {
            add(QStringLiteral("TR%1=%2").arg(int(r)).arg(hex(v)));
        });
        connect(&lpt, &clsLPT::DataTransfered, this, [this](quint8 v) { add(QStringLiteral("T=") + hex(v)); });
        connect(&lpt, &clsLPT::DataNotTransfered, this, [this] { add(QStringLiteral("NT")); });
        connect(&lpt, &clsLPT::DataRead, this, [this](enumLPTRegOffset r, quint8 v) {
            add(QStringLiteral("RD%1=%2").arg(int(r)).arg(hex(v)));
        });
    }
    static QString hex(quint8 v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }
    void add(const QString &e) { list.append(e); }
    QString text() const { return list.join(QLatin1Char(' ')); }
    void clear() { list.clear(); }

    QStringList list;
    // A PreValidate handler that replaces the value of one register.
    int replaceOffset = -1;
    int replaceWith = -1;
};

class LptTest : public KxTest {
protected:
    void SetUp() override {
        KxTest::SetUp();
        kxGlobals::SetAppPath(tempDir.path());
        logConsole().setLogEnabled(true);
        if (auto *w = logConsole().window())
            w->lines().clear();
    }
    void TearDown() override {
        logConsole().setLogEnabled(false);
        // Panels released by the port objects go now, not in a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KxTest::TearDown();
    }

    // The log console's lines since the test began.
    QStringList logLines() const {
        auto *w = logConsole().window();
        return w ? w->lines().lines() : QStringList();
    }
    void clearLog() {
        if (auto *w = logConsole().window())
            w->lines().clear();
    }

    static constexpr quint32 kLpt1 = 0x378;
    sim::LptRegisterFile port;
    sim::FpgaAdapterSim adapter;
};

} // namespace kx::test

#include "ports/lpt/frmLPT.h"

#include <QAction>
#include <QWidget>

namespace kx::test {

// A port object on its panel, docked into a host window so the test can reach
// the panel.
class LptObjectTest : public LptTest {
protected:
    void initPort(enumPorts2 p = port2_LPT1) {
        lpt.Init(p, &host);
        panel = host.findChild<frmLPT *>();
        ASSERT_NE(panel, nullptr);
    }
    QAction *menuItem(const char *name, int index) const {
        for (QAction *a : panel->findChildren<QAction *>(QString::fromLatin1(name)))
            if (a->property("index").toInt() == index)
                return a;
        return nullptr;
    }

    QWidget host;
    clsLPT lpt;
    frmLPT *panel = nullptr;
};

} // namespace kx::test
