#pragma once
// The start-up tip, shown once at the main window's first activation. However
// it ends (OK, its close box, the shut-down) it raises Closed, on which the
// main window enables its toolbar and menus again, and then goes away.
#include <QWidget>

class QLabel;
class QPushButton;

namespace kxgui {

class frmStartUpTip : public QWidget {
    Q_OBJECT
public:
    explicit frmStartUpTip(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    QPushButton *OKButton = nullptr;

signals:
    void Closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_closed = false;
};

} // namespace kxgui
