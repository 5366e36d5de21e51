#pragma once
// The simple pattern sender: four texts of "0" and "1", each bound to one
// output line of a parallel port, stepped onto the lines one position per
// period, or one per click of "Send" when the period is 0.
#include <QObject>
#include <QPointer>

class clsLPT;
class QWidget;
class frmWaveGenControl;

class clsWaveGen : public QObject {
    Q_OBJECT
public:
    explicit clsWaveGen(QObject *parent = nullptr);
    // Unloads the window; the port stays with its owner.
    ~clsWaveGen() override;

    // Keeps the port and creates a new window on it, loaded by the next Show;
    // the window of an earlier Init is unloaded.
    void Init(clsLPT *objptrLPT);
    // Error 91 before Init.
    void Show();
    void Hide();

signals:
    // The window or the port's panel asks to be closed.
    void UnloadRequest();

private:
    friend class frmWaveGenControl;
    void releaseWindow();

    QPointer<clsLPT> mvarLPT;
    QPointer<QWidget> mvarfrmWaveGen;
};
