#pragma once
// The window of the library's one log console (kxLogConsole.h), created by the
// console when a line must be shown or the GPIB core asks for it.
#include "core/services/kxLogConsole.h"

#include <QMainWindow>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kx {

class LineListModel;
class LineListView;

class frmWinQuillCC : public QMainWindow {
    Q_OBJECT
public:
    // The console's list keeps at most this many lines plus one text.
    static constexpr int kKeepLines = 5000;
    // The line count of the list is a signed 16-bit number.
    static constexpr int kMaxLines = 32767;
    static constexpr const char *kPurgedMarker = "^^^^^^^^^^^^^ PURGED OUT ^^^^^^^^^^^^^^";

    explicit frmWinQuillCC(LogConsole &owner);
    ~frmWinQuillCC() override;

    LineListModel &lines() const { return *m_model; }
    LineListView *ccConsole() const { return m_list; }
    QAction *action(const char *name) const;
    QLineEdit *Commandline() const { return m_commandline; }

    // Appends the lines of a text by the console's rules.
    void addText(const QString &text);
    // Closes and destroys the window (the GPIB core's shut-down); a close by the
    // user only hides it.
    void unload();

    // The list's size for a window of this outer size, by the resize rule (twips).
    static QSize listSizeFor(const QSize &outerTwips);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void buildMenus();
    void applyResizeRule();
    void toggleEditable();
    void resetBus();

    LogConsole &m_owner;
    LineListModel *m_model = nullptr;
    LineListView *m_list = nullptr;
    QComboBox *m_devices = nullptr;
    QLineEdit *m_commandline = nullptr;
    bool m_unloading = false;
};

} // namespace kx
