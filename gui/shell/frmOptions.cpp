/*
 * Keeps the program's options in the controls of a dialog, which are themselves the stored state:
 * there is no separate options record. The constructor builds the controls and gives them
 * defaults, and loadSaved() then overwrites these from the settings file, going back to the
 * defaults if that fails. The rules between controls hang on toggled signals, so they run for
 * clicks, defaults and loaded values alike. Closing the dialog hides it and writes the file
 * through save(), leaving the object alive. loadSettingsAtStartUp() reads the same controls by
 * name, for callers that hold no pointer to the dialog.
 */
#include "frmOptions.h"

#include "clsSaveLoadSettings.h"
#include "clskxUtiLib.h"
#include "kxCtrlProps.h"
#include "kxUtiLib.h"
#include "kxControls.h"
#include "kxDialogKeys.h"
#include "kxGuiForms.h"
#include "kxError.h"
#include "kxTwips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace kxgui {
namespace {

// An option button of a choice in which code may also leave every button
// unselected, as the settings file can: a click selects it, never clears it.
class OptionButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    // The inherited version toggles the state, and since makeChoice() turns auto-exclusion off, a
    // second click on a selected button would clear it.
    void nextCheckState() override { setChecked(true); }
};

// Selecting one button of a choice clears the others.
template <size_t N>
void makeChoice(QRadioButton *(&buttons)[N]) {
    // The array is captured by reference, so it must outlive its buttons' connections; the callers
    // pass member arrays of the dialog.
    for (QRadioButton *b : buttons) {
        // Qt refuses to uncheck the selected button of an auto-exclusive group, which would rule
        // out a choice with nothing selected. Exclusion is therefore done by the handler below.
        b->setAutoExclusive(false);
        QObject::connect(b, &QRadioButton::toggled, b, [&buttons, b](bool on) {
            // Clearing the other buttons fires their toggled(false), which stops here, so the
            // handlers do not chase each other.
            if (!on)
                return;
            for (QRadioButton *other : buttons)
                if (other != b)
                    other->setChecked(false);
        });
    }
}

// Controls created inside the returned box are positioned relative to it, not to the dialog.
QGroupBox *frame(QWidget *parent, const char *name, const QString &caption, int left, int top, int width,
                 int height) {
    auto *f = named<QGroupBox>(parent, name);
    f->setTitle(caption);
    kx::setGeometryTwips(f, left, top, width, height);
    return f;
}

} // namespace

frmOptions::frmOptions(QWidget *parent) : QWidget(parent, Qt::Dialog) {
    // The same name is what loadSettingsAtStartUp() looks the window up by.
    kx::markForm(this, QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    buildControls();
    // Must follow buildControls(), as it uses the controls and relies on their connected rules.
    setInitialStates();
}

frmOptions::~frmOptions() { delete m_settings.data(); }

void frmOptions::buildControls() {
    frmToolbar = frame(this, "frmToolbar", QStringLiteral("Toolbar"), 120, 120, 5175, 2295);
    optToolbar[0] = named<OptionButton>(frmToolbar, "optToolbar", 0);
    optToolbar[0]->setText(QStringLiteral("Easy Toolbar (restart program)"));
    kx::setGeometryTwips(optToolbar[0], 120, 300, 4935, 255);
    optToolbar[1] = named<OptionButton>(frmToolbar, "optToolbar", 1);
    optToolbar[1]->setText(QStringLiteral("5180x Standard Toolbar"));
    kx::setGeometryTwips(optToolbar[1], 120, 600, 4935, 255);
    Frame1 = frame(frmToolbar, "Frame1", QString(), 240, 900, 4815, 1215);
    const char *icons[] = {"Small icons (restart program)", "Normal icons (restart program)",
                           "Large icons (restart program)"};
    // Rows are 330 twips apart; the last ends at 180 + 660 + 255 = 1095, inside the frame's 1215.
    for (int i = 0; i < 3; ++i) {
        optIcons[i] = named<OptionButton>(Frame1, "optIcons", i);
        optIcons[i]->setText(QLatin1String(icons[i]));
        kx::setGeometryTwips(optIcons[i], 120, 180 + 330 * i, 4575, 255);
    }

    frmLoggings = frame(this, "frmLoggings", QStringLiteral("Save Loggings"), 5415, 120, 5175, 735);
    chkWarnLoggings[0] = named<QCheckBox>(frmLoggings, "chkWarnLoggings", 0);
    chkWarnLoggings[0]->setText(QStringLiteral("Warn me to save my loggings on exit and stop"));
    kx::setGeometryTwips(chkWarnLoggings[0], 120, 300, 4935, 255);

    frmStartUpTip = frame(this, "frmStartUpTip", QStringLiteral("Start Up Tip"), 5415, 960, 5175, 735);
    chkStartUpTip = named<QCheckBox>(frmStartUpTip, "chkStartUpTip");
    chkStartUpTip->setText(QStringLiteral("Show Start Up Tip at start up"));
    kx::setGeometryTwips(chkStartUpTip, 120, 300, 4935, 255);

    frmHexConverter = frame(this, "frmHexConverter", QStringLiteral("HexConverter"), 120, 2520, 5175, 1215);
    chkPopUpHexConvertor = named<QCheckBox>(frmHexConverter, "chkPopUpHexConvertor");
    chkPopUpHexConvertor->setText(QStringLiteral("Pop up hexconverter when motor driver reports error"));
    kx::setGeometryTwips(chkPopUpHexConvertor, 120, 300, 4935, 255);

    frmSettings = frame(this, "frmSettings", QStringLiteral("Settings"), 5415, 1800, 5175, 1935);
    const QString load[] = {QStringLiteral("Load settings at start up (only at start up)"),
                            QStringLiteral("Load settings I\u00B2C Master"),
                            QStringLiteral("Load settings I\u00B2C Commander"),
                            QStringLiteral("Load settings LIN Master"),
                            QStringLiteral("Load settings LIN Commander")};
    // Index 0 is the master switch; 1 to 4 are indented below it as its dependants.
    // onLoadSettingsClick() relies on this numbering.
    for (int i = 0; i < 5; ++i) {
        chkLoadSettings[i] = named<QCheckBox>(frmSettings, "chkLoadSettings", i);
        chkLoadSettings[i]->setText(load[i]);
        if (i == 0)
            kx::setGeometryTwips(chkLoadSettings[i], 120, 300, 4935, 255);
        else
            kx::setGeometryTwips(chkLoadSettings[i], 360, 300 + 300 * i, 4695, 255);
    }

    cmdOK = named<QPushButton>(this, "cmdOK");
    cmdOK->setText(QStringLiteral("OK"));
    kx::setGeometryTwips(cmdOK, 7980, 3900, 1215, 375);
    cmdCancel = named<QPushButton>(this, "cmdCancel");
    cmdCancel->setText(QStringLiteral("Cancel"));
    kx::setGeometryTwips(cmdCancel, 9375, 3900, 1215, 375);

    // Frames hold their controls also where a larger font made them grow.
    for (QGroupBox *f : {Frame1, frmToolbar, frmLoggings, frmStartUpTip, frmHexConverter, frmSettings})
        kx::growToChildren(f, 120);
    // The size rules of the load step; the dialog has a fixed size.
    resize(kx::twipsToPixels(kx::pixelsToTwips(frmHexConverter->width()) + kx::pixelsToTwips(frmSettings->width()) +
                             425),
           kx::twipsToPixels(kx::pixelsToTwips(cmdOK->y() + cmdOK->height()) + 500));
    // The frames are grown before this, Frame1 ahead of frmToolbar that contains it, so that outer
    // sizes take in the inner ones. With ungrown frames the size asked for above is about 5175 +
    // 5175 + 425 = 10775 by 3900 + 375 + 500 = 4775 twips, and the dialog is then fixed at what
    // growToChildren() returns.
    setFixedSize(kx::growToChildren(this, 120));

    // Connected before the toolbar rule below, so the other button is already cleared when
    // onToolbarClick() runs.
    makeChoice(optToolbar);
    makeChoice(optIcons);
    // toggled also fires when code or the settings loader
    // changes a value, as the click rules require.
    for (QCheckBox *box : chkLoadSettings)
        connect(box, &QCheckBox::toggled, this, &frmOptions::onLoadSettingsClick);
    for (int i = 0; i < 2; ++i)
        connect(optToolbar[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of choice toggles both buttons; only the one switched on may set the icon
            // rule.
            if (on)
                onToolbarClick(i);
        });
    kx::setDialogButtons(this, cmdOK, cmdCancel);
    // Neither button calls save() itself: OK just hides the dialog, and Cancel also announces
    // UnloadRequest.
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::hide);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        hide();
        emit UnloadRequest();
    });
}

void frmOptions::setInitialStates() {
    optToolbar[0]->setChecked(true);
    optIcons[0]->setChecked(true);
    chkWarnLoggings[0]->setChecked(true);
    chkStartUpTip->setChecked(true);
    chkPopUpHexConvertor->setChecked(false);
    chkPopUpHexConvertor->setEnabled(false);
    for (QCheckBox *box : chkLoadSettings)
        box->setChecked(true);
    // Called directly because toggled fires only on a change: a button or box that already had its
    // default would leave the enabled states untouched.
    onToolbarClick(optToolbar[1]->isChecked() ? 1 : 0);
    onLoadSettingsClick();
}

// A partially checked box counts as not checked, and so does a null pointer.
bool frmOptions::isChecked(const QCheckBox *box) { return box && box->checkState() == Qt::Checked; }

// True only if both the master switch and the given box are on. A window or box that is not found
// reads as off.
bool frmOptions::loadSettingsAtStartUp(int index) {
    // The options live in the dialog's controls, read by name as any window does.
    QWidget *options = utiLib().GetFormByName(QStringLiteral("frmOptions"));
    if (!options)
        return false;
    auto value = [options](int i) {
        QObject *box = utiLib().GetCtrlByName(options, QStringLiteral("chkLoadSettings"), qint16(i));
        return box ? kx::getCtrlProperty(box, QStringLiteral("Value")).toInt() : 0;
    };
    // A bitwise test: 1 & 1 gives true, whereas 1 & 2 gives 0 and thus false.
    return (value(0) & value(index)) != 0;
}

// Keeps at least one of boxes 1 to 4 set. If only box 3 is on and the user clears it, all four are
// switched on again. Each setChecked(true) re-enters this method through toggled, but by then one
// box is on, so the nested call changes nothing. Disabling the boxes leaves their check marks as
// they are.
void frmOptions::onLoadSettingsClick() {
    const bool on = isChecked(chkLoadSettings[0]);
    for (int i = 1; i <= 4; ++i)
        chkLoadSettings[i]->setEnabled(on);
    bool anyChecked = false;
    for (int i = 1; i <= 4; ++i)
        anyChecked = anyChecked || chkLoadSettings[i]->checkState() != Qt::Unchecked;
    if (!anyChecked)
        for (int i = 1; i <= 4; ++i)
            chkLoadSettings[i]->setChecked(true);
}

// The icon sizes can be chosen only with the standard toolbar, index 1; their selection is kept
// while disabled.
void frmOptions::onToolbarClick(int index) {
    for (QRadioButton *o : optIcons)
        o->setEnabled(index == 1);
}

// Failure shows up in two ways, a thrown kx::Error or a text in LastError(), and both end in the
// defaults. The toggled rules run while the values are being restored.
void frmOptions::loadSaved() {
    try {
        if (!m_settings)
            m_settings = new clsSaveLoadSettings(this);
        m_settings->Init(this);
        m_settings->DefaultLoadForm();
        // A load cut short may have restored only some controls.
        if (!m_settings->LastError().isEmpty())
            setInitialStates();
    } catch (const kx::Error &) {
        setInitialStates();
    }
}

void frmOptions::Init() {
    loadSaved();
    // Taken once after loading, so later clicks in the dialog do not alter it; SaveLoadSett()
    // reloads the controls without touching it.
    blnEasyToolbar = optToolbar[0]->isChecked();
}

void frmOptions::SaveLoadSett() { loadSaved(); }

void frmOptions::save() {
    hide();
    // Emitted before the file is written, so a directly connected slot must not delete the dialog:
    // the code below still uses its controls.
    emit UnloadRequest();
    try {
        if (!m_settings)
            m_settings = new clsSaveLoadSettings(this);
        m_settings->Init(this);
        m_settings->DefaultSaveForm();
    } catch (const kx::Error &) {
        // The library reports a failed write in its log console.
    }
    // Later calls to loadSaved() and save() test m_settings and create a new object when it is
    // null.
    delete m_settings.data();
}

void frmOptions::Unload() { save(); }

void frmOptions::closeEvent(QCloseEvent *event) {
    // The user's close keeps the dialog loaded; it only hides and saves.
    event->ignore();
    // save() does the hiding, since the ignored event no longer does.
    save();
}

} // namespace kxgui
