#pragma once
// The library's options template: four tabs of sample groups and OK, Cancel and
// Apply; it applies no settings.
#include <QDialog>
#include <QList>

class QTabBar;

namespace kx {

class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(QWidget *parent = nullptr);

    QTabBar *tbsOptions() const { return m_tabs; }
    QWidget *picOptions(int i) const { return m_panels.value(i); }
    // Shows the panel of the selected tab and moves the others out of sight.
    void showSelectedPanel();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QTabBar *m_tabs;
    QList<QWidget *> m_panels;
};

} // namespace kx
