#pragma once
// The splash window shown while the main window loads.
#include <QWidget>

class QLabel;

namespace kxgui {

class frmSplash : public QWidget {
    Q_OBJECT
public:
    frmSplash(const QString &version, const QString &versionDescription);

    QLabel *lblProductName[1] = {};
    QLabel *lblVersion = nullptr;
    QLabel *lblkxLibVersion = nullptr;
    QLabel *lblVersionText = nullptr;
    QLabel *lblCompanyProduct = nullptr;
    QLabel *lblCopyright = nullptr;
    QLabel *lblWarning = nullptr;
    QLabel *Image1 = nullptr;
};

} // namespace kxgui
