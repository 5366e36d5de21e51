#pragma once
// The W2TAP window as its owner, clsW2TAP, sees it: the session behind it, the
// members that load the window before they act, and the window itself to show,
// hide and unload. frmW2TAP implements it; the owner never needs the window's
// own header.
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class clsLPT;
class W2TAPSession;
class frmW2TAP;

class W2TAPWindow {
public:
    // What the window asks of its owner.
    struct Owner {
        std::function<void()> hideRequest;  // the window asks to be hidden; it has hidden itself
    };
    // A new window for an owner.
    static QPointer<frmW2TAP> create(const QObject *owner, Owner calls);
    // The window behind a pointer held by its owner; nullptr when it is gone.
    static W2TAPWindow *of(const QPointer<frmW2TAP> &window);

    virtual ~W2TAPWindow() = default;

    virtual W2TAPSession &session() = 0;
    // Creates the session's driver on the port and keeps the parent; the window
    // loads on first use and then docks into the parent.
    virtual void Init(clsLPT *LPTport, QWidget *ParentForm) = 0;
    // The start-up, once.
    virtual void LoadForm() = 0;

    // Members that load the window first.
    virtual quint8 AddressRead() = 0;
    virtual void AddressWrite(quint8 Addr) = 0;
    virtual void DataRead(quint8 LenBits, qint16 Leng) = 0;
    virtual void DataWrite(quint8 LenBits, qint16 Leng) = 0;
    virtual void DeviceReset() = 0;
    virtual QString dataText() = 0;
    // The driver's signal, also selected in its pin list.
    virtual void setLPT2TAClk(qint32 signal) = 0;
    virtual void setLPT2TADin(qint32 signal) = 0;
    virtual void setLPT2TADout(qint32 signal) = 0;
    virtual void setLPT2TARst(qint32 signal) = 0;

    // With the history log when its menu item is checked.
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Ends a running recording, drops the driver and the history log, and
    // deletes the window. Its owner hears nothing from it afterwards.
    virtual void Unload() = 0;
};
