#include "kxMainMDI.h"

#include <QLockFile>
#include <QMdiArea>

namespace kxgui {

kxMainMDI::kxMainMDI(std::unique_ptr<QLockFile> instanceLock, QWidget *parent)
    : QMainWindow(parent), m_lock(std::move(instanceLock)), m_mdi(new QMdiArea(this)) {
    setObjectName(QStringLiteral("kxMainMDI"));
    setCentralWidget(m_mdi);
    strVersion = QStringLiteral("S.%1.%2.%3").arg(KXGUI_VERSION_MAJOR).arg(KXGUI_VERSION_MINOR).arg(KXGUI_VERSION_PATCH);
    strVersionDescription = QStringLiteral("I2C, LIN, Small Version");
    setWindowTitle(QStringLiteral("ZEPH-5180x Evaluation Kit GUI ") + strVersion);
}

kxMainMDI::~kxMainMDI() = default;

} // namespace kxgui
