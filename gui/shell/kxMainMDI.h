#pragma once
// The program's MDI frame: creates the library's port, bus and instrument
// objects and the two commanders, switches between I2C and LIN work and shuts
// everything down in order.
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLockFile;
class QMdiArea;

namespace kxgui {

class kxMainMDI : public QMainWindow {
    Q_OBJECT
public:
    // Takes over the single-instance lock, held while the window lives.
    explicit kxMainMDI(std::unique_ptr<QLockFile> instanceLock, QWidget *parent = nullptr);
    ~kxMainMDI() override;

    QMdiArea *mdiArea() const { return m_mdi; }

    QString strVersion;
    QString strVersionDescription;

private:
    std::unique_ptr<QLockFile> m_lock;
    QMdiArea *m_mdi = nullptr;
};

} // namespace kxgui
