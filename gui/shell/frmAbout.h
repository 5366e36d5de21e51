#pragma once
// The program's about box: versions, minimum system requirements, links and
// the system information tool.
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace kxgui {

class frmAbout : public QWidget {
    Q_OBJECT
public:
    // The root keys that GetKeyValue knows.
    enum RootKey : quint32 { HKEY_LOCAL_MACHINE = 0x80000002u };

    // The web addresses the about box opens.
    static const char *const kReaderVendorUrl;
    static const char *const kMakerUrl;
    static const char *const kFormerMakerUrl;

    frmAbout(const QString &version, const QString &versionDescription, QWidget *parent = nullptr);

    // Finds and starts the system information tool, or says it is unavailable.
    void StartSysInfo();
    // Reads one stored value as text; true when it was read. There is no
    // registry here: the one value the about box looks for, the tool's path, is
    // the setting SystemInformation/Path of the library (organisation ZEPH,
    // application kxlib3); every other key reads as absent.
    bool GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal) const;
    // Opens a file or address through the desktop.
    void OpenLink(const QString &Operation, const QString &FileOrAddress, const QString &Parameters = QString(),
                  const QString &Directory = QString(), int ShowCommand = 10);

    QLabel *lblTitle = nullptr, *lblVersion[2] = {}, *lblDescription = nullptr, *Label1 = nullptr,
           *Label2[6] = {}, *Label3 = nullptr, *Label4 = nullptr, *picIcon = nullptr, *lblDisclaimer[2] = {};
    QFrame *Line1[3] = {};
    QPushButton *cmdOK = nullptr, *cmdSysInfo = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls(const QString &version, const QString &versionDescription);
};

} // namespace kxgui
