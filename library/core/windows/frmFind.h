#pragma once
// The text viewer's private search dialog: collects the search text and options
// and hands them over through StartFind. Closing it only hides it.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QRadioButton;

namespace kx {

class frmFind : public QDialog {
    Q_OBJECT
public:
    explicit frmFind(QWidget *parent = nullptr);

    QComboBox *cboFindWhat() const { return m_what; }
    QRadioButton *optDirection(int i) const { return i == 0 ? m_down : m_up; }
    QCheckBox *chkMatchCase() const { return m_case; }
    QCheckBox *chkWholeWordsOnly() const { return m_whole; }

signals:
    void StartFind(const QString &text, bool down, bool matchCase, bool wholeWords);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void reject() override { hide(); }

private:
    void cmdFindClick();
    QComboBox *m_what;
    QRadioButton *m_down, *m_up;
    QCheckBox *m_case, *m_whole;
};

} // namespace kx
