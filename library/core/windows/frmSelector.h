#pragma once
// A borderless pick-list: a header line over a drop-down list. Every change of
// the selection, Enter and Esc report the pick through SelectionDone; Enter and
// Esc also close the window.
#include <QWidget>

class QComboBox;
class QLabel;

namespace kx {

class frmSelector : public QWidget {
    Q_OBJECT
public:
    explicit frmSelector(QWidget *parent = nullptr);

    QString Header() const;
    void setHeader(const QString &text);
    void AddItem(const QString &text);
    // 1-based number of the selected item, 0 when none is selected.
    qint16 GetSelection() const;
    QComboBox *cmbSelector() const { return m_list; }

signals:
    void SelectionDone(qint16 selection);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    // True when the key was Enter or Esc, which end the selector.
    bool handleKey(int key);
    QLabel *m_header;
    QComboBox *m_list;
};

} // namespace kx
