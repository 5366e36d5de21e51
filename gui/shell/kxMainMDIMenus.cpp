// The main window's toolbar and menus: how they are built and how the options
// shape them at load.
#include "frm5180xHexConverter.h"
#include "frm5180xTranslator.h"
#include "frmOptions.h"
#include "kxGuiForms.h"
#include "kxMainMDI.h"
#include "kxMdiPanel.h"
#include "kxToolWindows.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QToolBar>

namespace kxgui {
namespace {

// The image lists of the toolbar (0 large, 1 normal, 2 small) and of the menus.
const QSize imlToolbar[3] = {{44, 44}, {32, 29}, {20, 18}};
const QSize imlMenu{14, 12};

// One toolbar button. twoState makes it checkable, shown is its visibility before the options and
// modes change it, and image is the number cast to Picture, where 0 leaves the button without an
// icon.
struct ButtonDesign {
    const char *key;
    const char *toolTip;
    bool twoState;
    bool shown;
    int image;  // 0: none
};

// The table order is the order on the bar. The keys become object names, which tbTools_ButtonClick
// compares and Button() looks up, so renaming one means changing those callers too.
const ButtonDesign kButtons[] = {
    {"tbExit", "Exits program", false, false, 0},
    {"tbStopI2C", "Stop the I2C Communication", false, true, 1},
    {"tbStopLIN", "Stop the LIN communication", false, true, 1},
    {"tbI2CComm", "Set up I2C communication", false, true, 2},
    {"tbLINComm", "Set up LIN communication", false, true, 3},
    {"tbCOM", "Displays/hides COM port control window", true, false, 4},
    {"tbI2C", "Displays/Hides I2C master control window", true, true, 2},
    {"tbLIN", "Displays/Hides LIN master window", true, true, 3},
    {"tbChipCommander", "Displays/Hides Chip Commander window", true, true, 5},
};

const QString kI2C = QStringLiteral("I\u00B2C");

} // namespace

// Has to run before any code that calls Button(): an unknown key gives a null action there, and
// the callers use the result unchecked.
void kxMainMDI::buildToolbar() {
    tbTools = new QToolBar(this);
    tbTools->setObjectName(QStringLiteral("tbTools"));
    kx::setCtrlIndex(tbTools, 0);
    tbTools->setMovable(false);
    tbTools->setFloatable(false);
    tbTools->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Keeps a right-click on the bar from reaching the main window's own menu, which could hide
    // the toolbar.
    tbTools->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, tbTools);
    for (const ButtonDesign &b : kButtons) {
        // Drops the "tb" prefix for the text, so "tbStopI2C" becomes "StopI2C"; the full key is
        // kept as the object name.
        QAction *a = tbTools->addAction(QString::fromLatin1(b.key).mid(2));
        a->setObjectName(QLatin1String(b.key));
        a->setToolTip(QLatin1String(b.toolTip));
        a->setCheckable(b.twoState);
        a->setVisible(b.shown);
        // Stored in lower case because Button() lowers the key it is asked for.
        m_buttons.insert(a->objectName().toLower(), a);
    }
    m_toolbarList = 0;
    tbTools->setIconSize(imlToolbar[0]);
    setButtonImages(0);
    // One connection serves the whole bar; the slot tells the buttons apart by object name.
    connect(tbTools, &QToolBar::actionTriggered, this, &kxMainMDI::tbTools_ButtonClick);
}

// Draws each icon at the size of the given list, 0 to 2. The caller sets the bar's icon size
// itself, and both must use the same list to keep the pictures unscaled.
void kxMainMDI::setButtonImages(int list) {
    for (const ButtonDesign &b : kButtons)
        if (b.image)
            Button(QLatin1String(b.key))->setIcon(QIcon(picture(Picture(b.image), imlToolbar[list])));
}

// A caption of "-" gives a separator, and a negative index leaves the control index unset. The
// object name matters beyond looks: the mode methods and SetMenuBitmaps find single items by it.
// Items of a group such as "mnuHelp" share one name and differ only by index.
QAction *kxMainMDI::addItem(QMenu *menu, const char *name, const QString &caption, int index) {
    QAction *a = caption == QLatin1String("-") ? menu->addSeparator() : menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (index >= 0)
        kx::setCtrlIndex(a, index);
    return a;
}

void kxMainMDI::buildMenus() {
    // The menu becomes a child of the menu bar, so findChild on the window reaches it by the name
    // given here.
    auto topMenu = [this](const char *name, const QString &caption) {
        QMenu *m = menuBar()->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };

    QMenu *file = topMenu("mnukxLib", QStringLiteral("&File"));
    QAction *exit = addItem(file, "mnukxLib_Exit", QStringLiteral("E&xit"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(exit, &QAction::triggered, this, &kxMainMDI::mnukxLib_Exit_Click);

    QMenu *i2c = topMenu("mnuI2CComm", QStringLiteral("&") + kI2C + QStringLiteral("_Communication"));
    QAction *i2cStop = addItem(i2c, "mnuI2CComm_Stop", QStringLiteral("&Stop"));
    // Stop and Chip Commander start disabled in both bus menus. ShowI2CMaster or ShowLINMaster
    // enables them, and the matching stop method disables them again.
    i2cStop->setEnabled(false);
    QAction *i2cCom = addItem(i2c, "mnuI2CComm_COM", QStringLiteral("COM-port"));
    i2cCom->setVisible(false);
    QAction *i2cMaster = addItem(i2c, "mnuI2CComm_I2CMaster", QStringLiteral("&") + kI2C + QStringLiteral(" Master"));
    QAction *i2cCmd = addItem(i2c, "mnuI2CComm_ChipCommander", QStringLiteral("&Chip Commander"));
    i2cCmd->setEnabled(false);
    connect(i2cStop, &QAction::triggered, this, &kxMainMDI::StopI2C);
    connect(i2cCom, &QAction::triggered, this, &kxMainMDI::StartI2CCom);
    connect(i2cMaster, &QAction::triggered, this, &kxMainMDI::ShowI2CMaster);
    connect(i2cCmd, &QAction::triggered, this, &kxMainMDI::ShowI2CChipCommander);

    QMenu *lin = topMenu("mnuLINComm", QStringLiteral("&LIN_Communication"));
    QAction *linStop = addItem(lin, "mnuLINComm_Stop", QStringLiteral("&Stop"));
    linStop->setEnabled(false);
    QAction *linMaster = addItem(lin, "mnuLINComm_LINMaster", QStringLiteral("&LIN Master"));
    QAction *linCmd = addItem(lin, "mnuLINComm_ChipCommander", QStringLiteral("&Chip Commander"));
    linCmd->setEnabled(false);
    connect(linStop, &QAction::triggered, this, &kxMainMDI::StopLIN);
    connect(linMaster, &QAction::triggered, this, &kxMainMDI::ShowLINMaster);
    connect(linCmd, &QAction::triggered, this, &kxMainMDI::ShowLINChipCommander);

    QMenu *docs = topMenu("mnuZEPH_Main", QStringLiteral("&Documents"));
    QMenu *sheets = docs->addMenu(QStringLiteral("D&atasheets"));
    sheets->setObjectName(QStringLiteral("mnuZEPH_Datasheets_Main"));
    const QString sheetCaptions[] = {QStringLiteral("ZEPH-5180&1"), QStringLiteral("ZEPH-5180&2"),
                                     QStringLiteral("ZEPH-5180&3"), QStringLiteral("ZEPH-5180&4"),
                                     QStringLiteral("QRB90417_Rev0_14")};
    for (int i = 1; i <= 5; ++i) {
        QAction *a = addItem(sheets, "mnuZEPH_Datasheets", sheetCaptions[i - 1], i);
        // i is captured by value, so each item keeps its own index after the loop has moved on.
        connect(a, &QAction::triggered, this, [this, i] { mnuZEPH_Datasheets_Click(i); });
    }
    addItem(docs, "Cara1", QStringLiteral("-"));
    const QString docCaptions[] = {QStringLiteral("&HexConverter"), QStringLiteral("&Application notes"),
                                   QStringLiteral("&Presentations")};
    // The indexes start at 11, here and in mnuZEPH_Click. Item 12, for example, takes
    // docCaptions[1], "Application notes", and later opens kDocuments[1], the folder of that name.
    for (int i = 11; i <= 13; ++i) {
        QAction *a = addItem(docs, "mnuZEPH", docCaptions[i - 11], i);
        connect(a, &QAction::triggered, this, [this, i] { mnuZEPH_Click(i); });
    }

    QMenu *tools = topMenu("mnuTools", QStringLiteral("&Tools"));
    QAction *translator = addItem(tools, "mnuTools_5180xTranslator", QStringLiteral("ZEPH-5180x &Translator"));
    connect(translator, &QAction::triggered, this, [this] { mnuTools_5180xTranslator_Click(); });
    // Disabled as designed; nothing enables it.
    QAction *hexConverter = addItem(tools, "mnuTools_5180xHexConverter", QStringLiteral("ZEPH-5180x &Hex Converter"));
    hexConverter->setEnabled(false);
    connect(hexConverter, &QAction::triggered, this, [this] { mnuTools_5180xHexConverter_Click(); });
    addItem(tools, "mnuTools_Cara1", QStringLiteral("-"));
    QAction *options = addItem(tools, "mnuTools_Options", QStringLiteral("&Options"));
    // The window is looked up at each click rather than captured, because the guarded pointer can
    // have become null since the menu was built.
    connect(options, &QAction::triggered, this, [this] {
        if (!Options())
            return;
        placeChild(Options());
        kx::bringToFront(Options());
    });

    QMenu *help = topMenu("mnuHELP_Main", QStringLiteral("&Help"));
    const QString helpCaptions[] = {QStringLiteral("&Users Guide"),
                                    QStringLiteral("-"),
                                    QStringLiteral("GUI &Basics"),
                                    QStringLiteral("How to build &LIN set up?"),
                                    QStringLiteral("How to build &") + kI2C + QStringLiteral(" set up?"),
                                    QStringLiteral("&Quick Guide LIN GUI"),
                                    QStringLiteral("Quick &Guide ") + kI2C + QStringLiteral(" GUI"),
                                    QStringLiteral("-"),
                                    QStringLiteral("&About")};
    // Separators use up an index too: 2 and 8 are lines, which keeps About at 9, the value
    // mnuHelp_Click tests for. Inserting a caption shifts everything behind it and needs the same
    // change in kHelp and that test.
    for (int i = 1; i <= 9; ++i) {
        QAction *a = addItem(help, "mnuHelp", helpCaptions[i - 1], i);
        connect(a, &QAction::triggered, this, [this, i] { mnuHelp_Click(i); });
        if (i == 1)
            a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
        else if (i == 9)
            a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    }
}

// Chooses between two layouts. With optToolbar[0] checked, the bar starts with just the two set-up
// buttons and the bus menus are hidden; otherwise the master buttons are shown and the set-up
// buttons go. Needs the options window, the toolbar and the menus to exist, as none of them is
// checked for null.
void kxMainMDI::ApplyToolbarOptions() {
    frmOptions *o = Options();
    if (o->optToolbar[0]->isChecked()) {
        // Of the buttons shown by the table, this leaves tbI2CComm and tbLINComm. SetUpI2C and
        // SetUpLIN bring back the ones their mode needs.
        for (const char *key : {"tbStopI2C", "tbStopLIN", "tbI2C", "tbLIN", "tbChipCommander"})
            Button(QLatin1String(key))->setVisible(false);
        // The title in the menu bar belongs to the menu's action; hiding the QMenu itself would
        // only close its popup.
        findChild<QMenu *>(QStringLiteral("mnuI2CComm"))->menuAction()->setVisible(false);
        findChild<QMenu *>(QStringLiteral("mnuLINComm"))->menuAction()->setVisible(false);
        return;
    }
    // Stays -1 when no size is checked, which keeps the large list set by buildToolbar. The
    // options run from small to large and the lists from large to small, so optIcons[0] gives list
    // 2 with 20 by 18 pixels.
    int list = -1;
    if (o->optIcons[0]->isChecked())
        list = 2;
    else if (o->optIcons[1]->isChecked())
        list = 1;
    else if (o->optIcons[2]->isChecked())
        list = 0;
    if (list >= 0) {
        m_toolbarList = list;
        tbTools->setIconSize(imlToolbar[list]);
    }
    setButtonImages(m_toolbarList);
    // Just one of the two Stop buttons is visible at a time. The LIN one holds the place,
    // disabled, until ShowI2CMaster swaps it for the I2C one or ShowLINMaster enables it.
    Button(QStringLiteral("tbStopLIN"))->setVisible(true);
    Button(QStringLiteral("tbStopLIN"))->setEnabled(false);
    Button(QStringLiteral("tbStopI2C"))->setVisible(false);
    Button(QStringLiteral("tbStopI2C"))->setEnabled(false);
    Button(QStringLiteral("tbI2CComm"))->setVisible(false);
    Button(QStringLiteral("tbLINComm"))->setVisible(false);
    // The commander button stays disabled until a master window has been shown.
    Button(QStringLiteral("tbChipCommander"))->setEnabled(false);
}

// Icons are set only when optToolbar[1] is checked. Must follow buildMenus, since the items are
// found by the names given there.
void kxMainMDI::SetMenuBitmaps() {
    if (!Options() || !Options()->optToolbar[1]->isChecked())
        return;
    const struct {
        const char *item;
        Picture image;
    } bitmaps[] = {
        {"mnuI2CComm_Stop", Picture::Stop},          {"mnuI2CComm_I2CMaster", Picture::I2CMaster},
        {"mnuI2CComm_ChipCommander", Picture::ChipCommander}, {"mnuLINComm_Stop", Picture::Stop},
        {"mnuLINComm_LINMaster", Picture::LINMaster}, {"mnuLINComm_ChipCommander", Picture::ChipCommander},
    };
    // A name without a matching item is skipped, so removing a menu item does not break this loop.
    for (const auto &b : bitmaps)
        if (auto *a = findChild<QAction *>(QLatin1String(b.item)))
            a->setIcon(QIcon(picture(b.image, imlMenu)));
}

QVariant kxMainMDI::GetMnu(const QVariant &) { return {}; }

QVariant kxMainMDI::AddMnu(const QVariant &, const QString &, const QVariant &) { return {}; }

// The member is a QPointer that clears itself when the window is deleted, so a later click can
// tell an open translator from a closed one.
void kxMainMDI::mnuTools_5180xTranslator_Click() {
    openToolWindow(m_mdi, m_translator, [this](QWidget *w) { placeChild(w); });
}

void kxMainMDI::mnuTools_5180xHexConverter_Click() {
    openToolWindow(m_mdi, m_hexConverter, [this](QWidget *w) { placeChild(w); });
}

} // namespace kxgui
