#pragma once
// The library's about box: title, version, a help text per topic on a tab strip,
// and a button that starts the system information tool. One box serves the
// library; a close by the user only hides it, "OK" destroys it.
#include "core/windows/kxTextViewer.h"
#include "enumkxLibAbouts.h"

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QTabBar;

namespace kx {

class frmAbout : public QWidget {
    Q_OBJECT
public:
    // QSettings key (organisation "ZEPH", application "kxlib3") holding the path of
    // the system information tool; it stands in for the registry values.
    static constexpr const char *kSysInfoKey = "SystemInformation/Path";
    static constexpr const char *kUnavailable = "System Information Is Unavailable At This Time";

    frmAbout();

    void SelectTopic(qint16 topic);
    static QString GetDescription(qint16 topic, bool details);
    void StartSysInfo();

    QTabBar *tbsAbout() const { return m_tabs; }
    QPlainTextEdit *txtDescription() const { return m_text; }

    struct Layout {
        QRect text, ok, sysInfo;
    };
    // Where the resize rule puts the controls for a window of this outer size,
    // all in twips; false when a size would be negative (the layout then stays).
    static bool layoutFor(const QSize &outerTwips, Layout *out);

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QTabBar *m_tabs = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_sysInfo = nullptr;
    bool m_selecting = false;
    bool m_destroying = false;
};

// The library-wide about box, or nullptr when it does not exist at the moment.
frmAbout *sharedAboutBox();

} // namespace kx
