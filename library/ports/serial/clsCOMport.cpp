/*
 * Wraps a serial-port panel as an object that other code can position, show and drive. Init
 * creates the panel on its first call, places it in the parent window and relays its signals.
 * Until then the size and position getters return 0, while the methods that go through panel()
 * raise an error. The "Again" methods and RestoreComPort work on the panel's own combo boxes, so a
 * choice made in code takes the same path as one made by the user.
 */
#include "clsCOMport.h"

#include "kxCtrlProps.h"
#include "core/services/kxGlobals.h"
#include "core/runtime/kxVariant.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxMdiPanel.h"
#include "kxTwips.h"
#include "ports/serial/ComPortPanel.h"
#include "ports/serial/kxSerialControl.h"

#include <QComboBox>
#include <QScopeGuard>

clsCOMport::clsCOMport(QObject *parent) : QObject(parent) {}

clsCOMport::~clsCOMport() {
    if (ComPortPanel *f = mvarfrmCOM) {
        // Disconnected first, so that closing the port cannot raise events on an object already
        // being destroyed.
        f->disconnect(this);
        try {
            f->Port()->setPortOpen(false);
        } catch (...) {
            // Nothing may leave a destructor; a port that will not close is let go.
        }
        f->hide();
        // Deletion waits for the event loop, so a panel that is still running one of its own
        // handlers is not destroyed under it.
        f->deleteLater();
    }
}

// Raises instead of returning null, so callers use the result without a check.
ComPortPanel *clsCOMport::panel() const {
    if (!mvarfrmCOM)
        kx::Error::raise(kx::errObjectNotSet, QStringLiteral("clsCOMport"));
    return mvarfrmCOM;
}

// Measures the window that panelWindow gives for the panel, in twips as a 16-bit number.
qint16 clsCOMport::H() const {
    return mvarfrmCOM ? kx::toInteger(kx::pixelsToTwips(kx::panelWindow(mvarfrmCOM)->height())) : 0;
}
qint16 clsCOMport::W() const {
    return mvarfrmCOM ? kx::toInteger(kx::pixelsToTwips(kx::panelWindow(mvarfrmCOM)->width())) : 0;
}
qint16 clsCOMport::Top() const {
    return mvarfrmCOM ? kx::toInteger(kx::pixelsToTwips(kx::panelWindow(mvarfrmCOM)->y())) : 0;
}

void clsCOMport::setTop(qint16 top) {
    QWidget *w = kx::panelWindow(panel());
    w->move(w->x(), kx::twipsToPixels(top));
}

QVariant clsCOMport::MSComm() const {
    return QVariant::fromValue<QObject *>(panel()->Port());
}

void clsCOMport::Init(enumComPorts Port, QWidget *ParentFormhWnd) {
    Q_UNUSED(Port);   // the panel always starts with "None"
    // Signals are connected only at creation, so a repeated Init attaches and initialises the
    // panel again without delivering each event twice.
    if (!mvarfrmCOM) {
        mvarfrmCOM = createComPortPanel();
        connect(mvarfrmCOM, &ComPortPanel::CommEvent, this, [this](int port, qint16 &ev, QVariant &data) {
            // Listeners get copies, so what they write into them does not reach the panel's own
            // variables.
            qint16 e = ev;
            QVariant d = data;
            emit CommEvent(enumComPorts(port), e, d);
        });
        connect(mvarfrmCOM, &ComPortPanel::UnloadRequest, this, &clsCOMport::UnloadRequest);
        connect(mvarfrmCOM, &ComPortPanel::PortChosen, this, [this](int port) { emit PortChosen(qint16(port)); });
        connect(mvarfrmCOM, &ComPortPanel::DeviceLost, this, &clsCOMport::DeviceLost);
    }
    kx::attachPanel(mvarfrmCOM, ParentFormhWnd);
    mvarfrmCOM->Init();
}

void clsCOMport::SetPosition(const QVariant &Top, const QVariant &Leftt) {
    QWidget *w = kx::panelWindow(panel());
    // Each move keeps the other coordinate as it stands, so the second one reads the y that the
    // first has just set.
    w->move(w->x(), kx::twipsToPixels(kx::toLong(Top)));
    w->move(kx::twipsToPixels(kx::toLong(Leftt)), w->y());
}

void clsCOMport::Show() { panel()->show(); }
void clsCOMport::Hide() { panel()->hide(); }
void clsCOMport::Send(const QString &Data) { panel()->Send(Data); }

void clsCOMport::SetSignal(enumCommSignalsOut Signal, enumBitValue Value) {
    panel()->SetSignal(Signal, Value);
}

namespace {

// Makes entry `position` the selection of a selector as the user's choice
// does; choosing the entry already selected applies it again.
void reselect(QComboBox *c, int position, const std::function<void()> &apply) {
    // Valid positions run from 0 to count - 1; with three entries, 3 raises the error.
    if (position < 0 || position >= c->count())
        kx::Error::raise(kx::errInvalidPropertyValue, QStringLiteral("clsCOMport"));
    // Qt sends no change signal when the index stays the same, so apply has to do the work in that
    // case.
    if (c->currentIndex() == position)
        apply();
    else
        c->setCurrentIndex(position);
}

} // namespace

// Port is a position in the list, not a port number; the number given to SelectPort is the data
// stored with that entry.
void clsCOMport::SetComPortAgain(qint16 Port) {
    ComPortPanel *f = panel();
    auto *c = f->findChild<QComboBox *>(QStringLiteral("cmbPort"));
    QPointer<QComboBox> guard(c);
    reselect(c, Port, [f, guard] {
        if (guard)
            f->SelectPort(guard->currentData().toInt());
    });
}

void clsCOMport::RestoreComPort(qint16 Port) {
    const QPointer<ComPortPanel> f = panel();
    f->setQuietOpen(true);
    // Turns messages back on however the call ends, also when reselect raises for a bad position.
    // The guarded pointer covers a panel that is gone by then.
    const auto loud = qScopeGuard([f] {
        if (f)
            f->setQuietOpen(false);
    });
    SetComPortAgain(Port);
}

// BaudRate is a position in the list too, so passing 9600 as a rate raises the error unless the
// list is that long.
void clsCOMport::SetBaudrateAgain(qint16 BaudRate) {
    ComPortPanel *f = panel();
    auto *c = f->findChild<QComboBox *>(QStringLiteral("cmbBaud"));
    reselect(c, BaudRate, [f, c] {
        // Re-applying the current rate goes through the same handler as a change.
        emit c->currentIndexChanged(c->currentIndex());
        Q_UNUSED(f);
    });
}

QVariant clsCOMport::GetCtrl(const QString &Name, enumCommSignals Index) const {
    QObject *ctl = kxGlobals::GetCtrlByName(panel(), Name, qint16(Index));
    // When nothing is found the result is an invalid QVariant, so callers should test it before
    // use.
    return ctl ? QVariant::fromValue(ctl) : QVariant();
}
