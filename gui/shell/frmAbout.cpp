/*
 * Builds a fixed-size information window and answers its clicks. The constructor creates every
 * control at an absolute position in twips, then sizes the window around them. Clicks on the
 * picture and on the link-like labels arrive through eventFilter(), which picks an address and
 * passes it to OpenLink(), while the two push buttons use ordinary signal connections. The system
 * information button goes through StartSysInfo(), which asks GetKeyValue() for a program path and
 * falls back to a message when nothing could be started.
 */
#include "frmAbout.h"

#include "clskxUtiLib.h"
#include "kxDesktop.h"
#include "kxDialogKeys.h"
#include "kxGuiForms.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "kxUtiLib.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

namespace kxgui {

const char *const frmAbout::kReaderVendorUrl = "https://get.adobe.com/reader/";
const char *const frmAbout::kMakerUrl = "https://www.zeph.example/";
const char *const frmAbout::kFormerMakerUrl = "https://www.zeph-norbeck.example/";

namespace {

// Shared by the window caption, the title label and the message box, so the three agree.
const QString kTitle = QStringLiteral("ZEPH-5180x Evaluation Kit GUI");

} // namespace

frmAbout::frmAbout(const QString &version, const QString &versionDescription, QWidget *parent)
    : QWidget(parent, Qt::Dialog) {
    kx::markForm(this, QStringLiteral("frmAbout"));
    // The window deletes itself once closed, so it must be created with new, and a pointer to it
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls(version, versionDescription);
}

// Runs once, from the constructor. The controls are children of the window, which therefore frees
// them.
void frmAbout::buildControls(const QString &version, const QString &versionDescription) {
    setWindowTitle(QStringLiteral("About ") + kTitle);

    picIcon = namedLabel(this, "picIcon");
    picIcon->setPixmap(programPicture());
    picIcon->setAlignment(Qt::AlignCenter);
    picIcon->setToolTip(QStringLiteral("Click on the logo to go the the ZEPH website"));
    picIcon->setCursor(Qt::PointingHandCursor);
    kx::setGeometryTwips(picIcon, 240, 240, 735, 735);

    lblTitle = namedLabel(this, "lblTitle");
    lblTitle->setText(kTitle + QStringLiteral(", ") + versionDescription);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    kx::setGeometryTwips(lblTitle, 1200, 240, 6255, 255);

    lblVersion[0] = namedLabel(this, "lblVersion", 0);
    lblVersion[0]->setText(QStringLiteral("Version: ") + version);
    kx::setGeometryTwips(lblVersion[0], 1200, 600, 6255, 255);
    lblVersion[1] = namedLabel(this, "lblVersion", 1);
    lblVersion[1]->setText(QStringLiteral("kxLib version: ") + utiLib().GetkxLibVersion(false));
    kx::setGeometryTwips(lblVersion[1], 1320, 900, 6135, 255);
    // Moves the second version line left to align with the first, keeping its own row. Its width
    // stays 6135, so its right edge ends up at 1200 + 6135 = 7335 twips and not at 7455 like its
    // neighbours.
    lblVersion[1]->move(lblVersion[0]->x(), lblVersion[1]->y());

    lblDescription = namedLabel(this, "lblDescription");
    lblDescription->setWordWrap(true);
    lblDescription->setText(
        QStringLiteral("Graphical User Interface for the ZEPH-5180x Microstepping Motordriver Evaluation Kits."));
    kx::setGeometryTwips(lblDescription, 1200, 1260, 6255, 495);

    // The three separators are only created here; each is placed further down, next to the block
    // it closes.
    for (int i = 0; i < 3; ++i) {
        Line1[i] = named<QFrame>(this, "Line1", i);
        Line1[i]->setFrameShape(QFrame::HLine);
        Line1[i]->setFrameShadow(QFrame::Sunken);
    }
    kx::setGeometryTwips(Line1[0], 240, 1860, 7215, 30);

    Label1 = namedLabel(this, "Label1");
    Label1->setText(QStringLiteral("Minimum system requirements:"));
    kx::setGeometryTwips(Label1, 240, 1980, 7215, 255);
    const char *requirements[] = {
        "- One free COM-port and/or USB-port",
        "- Microsoft Windows 98, 98SE, NT, 2000 or XP operating system",
        "- Processor Pentium III 400MHz, 64MB RAM, 20MB of free disk space for installation",
        "- CD-ROM 8x speed",
        "- Recommended display resolution 1024x768 or higher",
        "- Adobe Reader",
    };
    // The count must match both the requirements array and Label2. Rows are 270 twips apart: the
    // last starts at 2280 + 270 * 5 = 3630 and ends at 3885, just above the separator at 3960.
    for (int i = 0; i < 6; ++i) {
        Label2[i] = namedLabel(this, "Label2", i);
        Label2[i]->setText(QLatin1String(requirements[i]));
        Label2[i]->setCursor(Qt::PointingHandCursor);
        kx::setGeometryTwips(Label2[i], 360, 2280 + 270 * i, 7095, 255);
        // A QLabel has no clicked signal, so the mouse release is caught by a filter on the label.
        Label2[i]->installEventFilter(this);
    }
    kx::setGeometryTwips(Line1[1], 240, 3960, 7215, 30);

    Label3 = namedLabel(this, "Label3");
    Label3->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(kMakerUrl)));
    // The anchor only gives the text the look of a link. With text interaction off the label does
    // not act on it, and eventFilter() opens the address.
    Label3->setTextInteractionFlags(Qt::NoTextInteraction);
    Label3->setCursor(Qt::PointingHandCursor);
    kx::setGeometryTwips(Label3, 240, 4080, 7215, 255);
    Label3->installEventFilter(this);
    picIcon->installEventFilter(this);

    Label4 = namedLabel(this, "Label4");
    Label4->setText(QStringLiteral("Evaluation-kit software by the ZEPH application team."));
    kx::setGeometryTwips(Label4, 240, 4380, 7215, 255);
    kx::setGeometryTwips(Line1[2], 240, 4740, 7215, 30);

    lblDisclaimer[0] = namedLabel(this, "lblDisclaimer", 0);
    lblDisclaimer[0]->setWordWrap(true);
    lblDisclaimer[0]->setText(QStringLiteral("Warning: this program is provided for evaluating the ZEPH-5180x "
                                             "chips as it is, without warranty of any kind."));
    kx::setGeometryTwips(lblDisclaimer[0], 240, 4860, 5535, 735);
    lblDisclaimer[1] = namedLabel(this, "lblDisclaimer", 1);
    lblDisclaimer[1]->setWordWrap(true);
    lblDisclaimer[1]->setText(QStringLiteral("Copyright \u00A9 Norbeck. All rights reserved."));
    kx::setGeometryTwips(lblDisclaimer[1], 240, 5640, 5535, 495);

    cmdOK = named<QPushButton>(this, "cmdOK");
    cmdOK->setText(QStringLiteral("OK"));
    kx::setGeometryTwips(cmdOK, 6000, 4860, 1455, 375);
    // Closing also destroys the window, because of WA_DeleteOnClose.
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
    // OK is both the default and the cancel button.
    kx::setDialogButtons(this, cmdOK, cmdOK);
    cmdSysInfo = named<QPushButton>(this, "cmdSysInfo");
    cmdSysInfo->setText(QStringLiteral("&System Info..."));
    kx::setGeometryTwips(cmdSysInfo, 6000, 5340, 1455, 375);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    resize(kx::twipsToPixels(7695), kx::twipsToPixels(6375));
    // The nominal size leaves a margin of 240 twips: the widest rows end at 240 + 7215 = 7455,
    // giving 7695, and the last text ends at 5640 + 495 = 6135, giving 6375. This must stay after
    // the last control is placed, since the size is fixed from the children.
    setFixedSize(kx::growToChildren(this, 240));
}

// Acts on the release of the left button only. The type is tested before the cast, as only a mouse
// event may be read as a QMouseEvent. The Label2 lines are told by object name and not by index,
// so they share one address. A handled click returns true and goes no further; everything else
// takes the base class's path.
bool frmAbout::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return QWidget::eventFilter(watched, event);
    if (watched == picIcon)
        OpenLink(QStringLiteral("Open"), QLatin1String(kFormerMakerUrl));
    else if (watched == Label3)
        OpenLink(QStringLiteral("Open"), QLatin1String(kMakerUrl));
    else if (kx::ctrlIndex(watched) >= 0 && watched->objectName() == QLatin1String("Label2"))
        OpenLink(QStringLiteral("Open"), QLatin1String(kReaderVendorUrl));
    else
        return QWidget::eventFilter(watched, event);
    return true;
}

bool frmAbout::GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal) const {
    // Cleared first, so a caller that gets false finds an empty text and not an old value.
    KeyVal.clear();
    const bool toolPath = KeyRoot == HKEY_LOCAL_MACHINE &&
                          KeyName.compare(QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                          Qt::CaseInsensitive) == 0 &&
                          SubKeyRef.compare(QStringLiteral("PATH"), Qt::CaseInsensitive) == 0;
    if (!toolPath)
        return false;
    const QSettings settings(QStringLiteral("ZEPH"), QStringLiteral("kxlib3"));
    const QString key = QStringLiteral("SystemInformation/Path");
    // Testing for the key keeps an absent setting apart from an empty one: a stored empty text
    // returns true with KeyVal empty.
    if (!settings.contains(key))
        return false;
    KeyVal = settings.value(key).toString();
    // Drops one terminating NUL if the stored text carries it, as it would otherwise become part
    // of the path; a second one would remain.
    if (KeyVal.endsWith(QChar(0)))
        KeyVal.chop(1);
    return true;
}

// The second lookup runs only when the first reads nothing. A path that was found but would not
// start therefore leads straight to the message.
void frmAbout::StartSysInfo() {
    QString path;
    if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), path)) {
        if (desktop().startProgram(path))
            return;
    } else if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), path)) {
        // This value is taken as a folder, so the program's name is appended and the file's
        // existence checked before starting it.
        const QString tool = path + QStringLiteral("/MSINFO32.EXE");
        if (QFileInfo::exists(tool) && desktop().startProgram(tool))
            return;
    }
    kx::prompter().msgBox(QStringLiteral("System Information Is Unavailable At This Time. Make sure you have the "
                                         "rights to view the System Information."),
                          kx::vbOKOnly, kTitle);
}

// Only FileOrAddress has an effect; the other arguments are accepted and ignored, so the "Open"
// passed by eventFilter() changes nothing.
void frmAbout::OpenLink(const QString &Operation, const QString &FileOrAddress, const QString &Parameters,
                        const QString &Directory, int ShowCommand) {
    Q_UNUSED(Operation);
    Q_UNUSED(Parameters);
    Q_UNUSED(Directory);
    Q_UNUSED(ShowCommand);
    // There is no open-with dialog to fall back on: an address nothing takes
    // is left as it is, as the shell's dialog would leave it on a cancel.
    desktop().openUrl(QUrl(FileOrAddress));
}

} // namespace kxgui
