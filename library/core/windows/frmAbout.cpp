/*
 * Builds the about box, fills its text for the chosen topic and keeps the one box the library
 * shares. ShowAboutBox creates the box when there is none, selects the topic and brings it to the
 * front; a click on a tab goes through the same SelectTopic, which takes its text from the static
 * GetDescription. Topics count from 1 and tabs from 0, so each crossing between them adds or takes
 * one. A resize places the text and the buttons by layoutFor, which works in twips of the outer
 * window size. OK sets m_destroying before it closes the box, and closeEvent decides by that flag
 * between deleting and hiding.
 */
#include "frmAbout.h"
#include "core/windows/kxTextViewer.h"
#include "kxTextFile.h"

#include "core/services/kxGlobals.h"
#include "kxControls.h"
#include "kxDialogKeys.h"
#include "kxImageList.h"
#include "kxMdiPanel.h"
#include "kxPrompter.h"
#include "kxScreen.h"
#include "kxTwips.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>

namespace kx {
namespace {

const QString kTitle = QStringLiteral("kxLib");
const QString kVersion = QStringLiteral(KXLIB3_VERSION_TEXT);
using kx::kCrLf;

struct Topic {
    const char *caption;
    const char *key;
};
// The order matters: the tab at index i asks for topic i + 1, so an entry's place must agree with
// its number in the enumeration. Devices, at index 2, is asked for as topic 3.
const Topic kTopics[] = {
    {"kxLib", "about_kxLib"},   {"LPT", "about_LPT"}, {"Devices", "about_Devices"}, {"GPIB", "about_GPIB"},
    {"I2C", "about_I2C"},       {"Sweeper", "about_Sweeper"}, {"LIN", "about_LIN"},
};

// Ends each line with a line break, the last one too, so blocks can be appended to one another as
// they are.
QString lines(std::initializer_list<QString> ls) {
    QString out;
    for (const QString &l : ls)
        out += l + kCrLf;
    return out;
}

// The pointer empties itself when the box is deleted, so a test for null is enough to know whether
// a box exists.
QPointer<frmAbout> &aboutBox() {
    static QPointer<frmAbout> box;
    return box;
}

} // namespace

frmAbout::frmAbout() {
    markForm(this, QStringLiteral("frmAbout"));
    registerLibraryForm(this);
    setWindowTitle(QStringLiteral("About ") + kTitle);

    auto *title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    setGeometryTwips(title, 720, 60, 3000, 255);
    auto *version = new QLabel(QStringLiteral("Version ") + kVersion, this);
    version->setObjectName(QStringLiteral("lblVersion"));
    setGeometryTwips(version, 720, 300, 3000, 255);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tbsAbout"));
    for (const Topic &t : kTopics) {
        const int i = m_tabs->addTab(QLatin1String(t.caption));
        m_tabs->setTabData(i, QLatin1String(t.key));
    }
    setGeometryTwips(m_tabs, 30, 570, 5625, 315);
    // The signal carries -1 for a press beside the tabs, which is dropped here. It also comes for
    // the tab that is already current, whose text is then simply set again.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int i) {
        if (i >= 0 && !m_selecting)
            SelectTopic(qint16(i + 1));
    });

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtDescription"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFont(QStringLiteral("Arial")));
    setGeometryTwips(m_text, 30, 900, 5655, 4065);

    m_sysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    m_sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    setGeometryTwips(m_sysInfo, 3000, 5040, 1245, 345);
    connect(m_sysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    setGeometryTwips(m_ok, 4380, 5040, 1260, 345);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        m_destroying = true;
        // The box is deleted only when control is back in the event loop. Until then the shared
        // pointer would still lead to it, and ShowAboutBox could bring up a box about to vanish.
        // The comparison leaves the pointer alone when it holds another box.
        if (aboutBox() == this)
            aboutBox() = nullptr;  // the next use creates a new box
        close();
    });
    // OK is both the default and the cancel button.
    setDialogButtons(this, m_ok, m_ok);

    // The design's client area is the least the window can be: smaller, the
    // resize rule would push the buttons over the text.
    setGeometry(twipsRect(2355, 1950, 5730, 5460));
    setMinimumSize(growToChildren(this));
    SelectTopic(about_kxLib);
    setWindowIcon(kxGlobals::GetIconImageList().icon(QStringLiteral("info")));
}

// The text is replaced for whatever number comes in: one outside the topics shows just the name
// and version, and the tab strip stays on the tab it had.
void frmAbout::SelectTopic(qint16 topic) {
    // Selecting the tab below raises a click of its own; it must not select again.
    m_selecting = true;
    m_text->setPlainText(GetDescription(topic, true));
    if (topic >= 1 && topic <= m_tabs->count())
        m_tabs->setCurrentIndex(topic - 1);
    m_selecting = false;
}

// The first line, name and version, is there for any topic; the help follows only with details and
// a known topic. Being static, it answers without a box.
QString frmAbout::GetDescription(qint16 topic, bool details) {
    QString text = QStringLiteral("kxLib ") + kVersion;
    // The range test takes about_kxLib as the lowest and about_LIN as the highest topic, so a
    // topic added after about_LIN needs this bound moved as well as a case below.
    if (!details || topic < about_kxLib || topic > about_LIN)
        return text;
    text += kCrLf;
    const QString dash(68, QLatin1Char('-'));
    const QString star(68, QLatin1Char('*'));
    switch (topic) {
    case about_kxLib:
        text += lines({dash, "Provides OS independent GPIB, LPT, Sweeper control support", dash,
                       "History:(Recent changes first)",
                       "4.0.0  Linux build: Qt widgets, settings files and log console carried over",
                       "3.2.0  LIN master and interface box over USB HID",
                       "3.0.0  I2C master, sweeper and instrument rack"});
        break;
    case about_LPT:
        text += lines({dash, "kxLib LPT support", dash, "Usage:", "    Dim LPT As clsLPT",
                       "    Set LPT = New clsLPT", "    LPT.OutReg 0, &H55    ' register offset 0, 1 or 2 and the byte",
                       "", "", ""});
        break;
    case about_Devices:
        text += lines({dash, "kxLib Devices support", dash, "Usage:"});
        break;
    case about_GPIB:
        text += lines({dash, "kxLib GPIB support", dash, "Usage:"});
        break;
    case about_I2C:
        text += lines({star, "                              I 2 C", star,
                       "Provides I2C level 2 communication protocol support", dash,
                       "This is a short help for using I2C object. *TBD*",
                       "History:", "3.0.0  First release of the I2C master", "",
                       "DESCRIPTION:", "    The I2C master sends frames and receives answers on its target.",
                       "ENVIRONEMENT:", "    Dim I2C As clsI2C : Set I2C = New clsI2C",
                       "METHODS/PROPERTIES:",
                       "    Init [Timeout], [InitDelay], [StartDelay]   optional integers",
                       "    FrameTransferStr(Frame, BytesToReceive, Description) As String",
                       "        Frame: hex stream, address byte first; returns the sent and received bytes as hex",
                       "    Example: Answer = I2C.FrameTransferStr(\"C0 81\", 2, \"Get status\")",
                       "REM:", "    I2CEvent is raised for each change of SDA or SCL; I2CBegin and I2CEnd",
                       "    are raised around a transfer."});
        break;
    case about_Sweeper:
        text += lines({star, "                        S w e e p e r", star, "Provides automation measurements tool", dash,
                       "This is a short help for using clsSweeper object. *TBD*"});
        break;
    case about_LIN:
        text += lines({star, "                              L I N", star,
                       "Provides LIN level 2 communication protocol support", dash,
                       "This is a short help for using LIN object. *TBD*"});
        break;
    default:
        break;
    }
    return text;
}

void frmAbout::StartSysInfo() {
    const QSettings settings(QStringLiteral("ZEPH"), QStringLiteral("kxlib3"));
    const QString tool = settings.value(QLatin1String(kSysInfoKey)).toString();
    // Tested from left to right: a path must be set, name an executable file, and start. Whichever
    // of these fails, the user gets the same message below. The tool is started detached, so it
    // can outlive this program.
    if (!tool.isEmpty() && QFileInfo(tool).isExecutable() && QProcess::startDetached(tool, {}))
        return;
    prompter().msgBox(QLatin1String(kUnavailable), vbOKOnly);
}

// The text keeps its corner at (30, 900) and grows with the window, while the buttons keep their
// size and follow the lower right corner. For 5730 by 5460 the text is 5430 by 3560, OK stands at
// (3915, 4560) and the system information button at (2455, 4560).
bool frmAbout::layoutFor(const QSize &outerTwips, Layout *out) {
    const int W = outerTwips.width(), H = outerTwips.height();
    const int okW = 1260, okH = 345, sysW = 1245;
    const int textW = W - 300, textH = H - 1900;
    const int okTop = H - 900, okLeft = W - 900 + okH - okW;
    const int sysLeft = okLeft - okW - 200;
    // Two of these decide: sysLeft is W - 3275 and textH is H - 1900, so the layout holds from
    // 3275 by 1900 twips on. The result is not written to when the answer is false.
    if (textW < 0 || textH < 0 || okTop < 0 || okLeft < 0 || sysLeft < 0)
        return false;
    out->text = QRect(30, 900, textW, textH);
    out->ok = QRect(okLeft, okTop, okW, okH);
    out->sysInfo = QRect(sysLeft, okTop, sysW, okH);
    return true;
}

void frmAbout::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    Layout l;
    const QSize outer = frameRect(this).size();
    // The rule is fed with the size including the window's frame, not the client area that the
    // event reports. A minimized or too small window leaves the controls where they are.
    if (isMinimized() || !layoutFor(QSize(pixelsToTwips(outer.width()), pixelsToTwips(outer.height())), &l))
        return;
    const auto place = [](QWidget *w, const QRect &r) { setGeometryTwips(w, r.x(), r.y(), r.width(), r.height()); };
    place(m_text, l.text);
    place(m_ok, l.ok);
    place(m_sysInfo, l.sysInfo);
}

void frmAbout::closeEvent(QCloseEvent *e) {
    // Set by OK alone. Deletion is deferred because this runs inside the button's click handler
    // and the close call, which both still use the box.
    if (m_destroying) {
        e->accept();
        deleteLater();
        return;
    }
    // The close box only hides: the box keeps its place for the next showing.
    e->ignore();
    hide();
}

frmAbout *sharedAboutBox() { return aboutBox(); }

} // namespace kx

namespace UtiLib {

void ShowAboutBox(enumkxLibAbouts topic) {
    // A reference, so that the new box is stored in the shared pointer; with a copy every call
    // would create another box.
    auto &box = kx::aboutBox();
    if (!box)
        box = new kx::frmAbout;
    box->SelectTopic(qint16(topic));
    kx::bringToFront(box);
}

} // namespace UtiLib

namespace kx {
// Without details the topic has no influence: the answer is the name and version for any number.
QString aboutDescription(qint16 topic) { return frmAbout::GetDescription(topic, false); }
} // namespace kx
