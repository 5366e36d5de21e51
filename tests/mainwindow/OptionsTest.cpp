// The options dialog: its defaults, its click rules (also for values restored
// from the file), its close box and its file.
#include "MainWindowTestSupport.h"
#include "kxTestFiles.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>

namespace kx::test {
namespace {

class OptionsTest : public MainWindowTest {
protected:
    void SetUp() override { kxgui::utiLib().SetAppPath(tempDir.path()); }
    QString optionsFile() const { return QDir(tempDir.path()).filePath(".frmOptions_default.kxC"); }

    // The states in the dialog's order: toolbar, icons, warn, tip, pop-up,
    // load settings 0..4; "x" checked or selected, "o" not, upper case when
    // enabled.
    static QString states(const kxgui::frmOptions &o) {
        QString s;
        auto mark = [&s](const QAbstractButton *b) {
            const QChar c = b->isChecked() ? 'x' : 'o';
            s += b->isEnabled() ? c.toUpper() : c;
        };
        for (auto *b : o.optToolbar)
            mark(b);
        s += ' ';
        for (auto *b : o.optIcons)
            mark(b);
        s += ' ';
        mark(o.chkWarnLoggings[0]);
        mark(o.chkStartUpTip);
        mark(o.chkPopUpHexConvertor);
        s += ' ';
        for (auto *b : o.chkLoadSettings)
            mark(b);
        return s;
    }
};

TEST_F(OptionsTest, MissingOrDamagedFileGivesTheDefaults) {
    const QString defaults = QStringLiteral("XO xoo XXo XXXXX");
    {
        kxgui::frmOptions o;
        o.Init();
        EXPECT_EQ(states(o).toStdString(), defaults.toStdString());
        EXPECT_TRUE(o.blnEasyToolbar);
    }
    saveOptions([](kxgui::frmOptions &o) {
        o.optToolbar[1]->setChecked(true);
        o.optIcons[1]->setChecked(true);
        o.chkStartUpTip->setChecked(false);
        o.chkLoadSettings[0]->setChecked(false);
    });
    {
        kxgui::frmOptions o;
        o.Init();
        EXPECT_EQ(states(o).toStdString(), "OX OXO XOo Oxxxx");
        EXPECT_FALSE(o.blnEasyToolbar);
    }
    // A file broken after its first controls were restored, and one of garbage.
    QByteArray broken = fileBytes(optionsFile());
    broken.replace("[chkStartUpTip]", "[chkStartUpTip] ?");
    for (const QByteArray &damaged : {broken, QByteArray("\x01\x02 not a settings file\r\n")}) {
        ASSERT_NO_FATAL_FAILURE(writeBytes(optionsFile(), damaged));
        kxgui::frmOptions o;
        o.Init();
        EXPECT_EQ(states(o).toStdString(), defaults.toStdString());
        EXPECT_TRUE(o.blnEasyToolbar);
    }
}

TEST_F(OptionsTest, ClickRules) {
    kxgui::frmOptions o;
    o.Init();
    // Unchecking the master box disables the four below it without changing them.
    o.chkLoadSettings[0]->click();
    EXPECT_EQ(states(o).right(5), "Oxxxx");
    o.chkLoadSettings[0]->click();
    // Unchecking the last checked of boxes 1 to 4 checks all four again.
    for (int i = 1; i <= 3; ++i)
        o.chkLoadSettings[i]->click();
    EXPECT_EQ(states(o).right(5), "XOOOX");
    o.chkLoadSettings[4]->click();
    EXPECT_EQ(states(o).right(5), "XXXXX");
    // The full toolbar offers the icon sizes; the easy one disables them and keeps the size.
    o.optToolbar[1]->click();
    o.optIcons[2]->click();
    EXPECT_EQ(states(o).left(6), "OX OOX");
    o.optToolbar[0]->click();
    EXPECT_EQ(states(o).left(6), "XO oox");
    // A click on the selected option keeps it selected.
    o.optToolbar[0]->click();
    EXPECT_EQ(states(o).left(6), "XO oox");
    // The toolbar style of this run stays what Init found.
    EXPECT_TRUE(o.blnEasyToolbar);
}

TEST_F(OptionsTest, CloseBoxHidesSavesAndKeepsTheDialogLoaded) {
    auto *o = new kxgui::frmOptions;
    QPointer<kxgui::frmOptions> guard(o);
    o->Init();
    QSignalSpy unload(o, &kxgui::frmOptions::UnloadRequest);
    o->show();
    o->chkWarnLoggings[0]->click();
    ASSERT_FALSE(QFile::exists(optionsFile()));

    o->close();
    flushDeletes();
    ASSERT_TRUE(guard);
    EXPECT_FALSE(o->isVisible());
    EXPECT_EQ(unload.count(), 1);
    EXPECT_TRUE(QFile::exists(optionsFile()));
    kxgui::frmOptions reloaded;
    reloaded.Init();
    EXPECT_FALSE(reloaded.chkWarnLoggings[0]->isChecked());

    // OK only hides; Cancel hides and asks to unload; neither undoes a change.
    o->show();
    o->chkStartUpTip->click();
    o->cmdOK->click();
    EXPECT_FALSE(o->isVisible());
    o->show();
    o->cmdCancel->click();
    EXPECT_FALSE(o->isVisible());
    EXPECT_EQ(unload.count(), 2);
    EXPECT_FALSE(o->chkStartUpTip->isChecked());
    delete o;
}

// The toolbar and menu look follow the options saved at the previous run.
struct LookCase {
    const char *name;
    bool easy;
    int icons;  // -1: none selected
    int imageList;
    QSize iconSize;
    bool menusShown;
    bool menuBitmaps;
};

class ToolbarLookTest : public MainWindowTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(ToolbarLookTest, FollowsTheSavedOptions) {
    const LookCase &c = GetParam();
    saveOptions([&c](kxgui::frmOptions &o) {
        o.optToolbar[c.easy ? 0 : 1]->setChecked(true);
        if (c.icons >= 0)
            o.optIcons[c.icons]->setChecked(true);
        else
            for (auto *b : o.optIcons)
                b->setChecked(false);
    });
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(main->ToolbarImageList(), c.imageList);
    EXPECT_EQ(toolbar()->iconSize(), c.iconSize);
    EXPECT_EQ(menu("mnuI2CComm")->menuAction()->isVisible(), c.menusShown);
    EXPECT_EQ(menu("mnuLINComm")->menuAction()->isVisible(), c.menusShown);
    for (const char *it : {"mnuI2CComm_Stop", "mnuI2CComm_I2CMaster", "mnuI2CComm_ChipCommander",
                           "mnuLINComm_Stop", "mnuLINComm_LINMaster", "mnuLINComm_ChipCommander"})
        EXPECT_EQ(!item(it)->icon().isNull(), c.menuBitmaps) << it;
    EXPECT_EQ(item("mnuI2CComm_Stop")->icon().availableSizes().value(0), c.menuBitmaps ? QSize(14, 12) : QSize());
    for (const char *key : {"tbStopI2C", "tbI2C", "tbChipCommander"})
        EXPECT_EQ(main->Button(key)->icon().availableSizes().value(0), c.iconSize) << key;

    // A change in the dialog leaves the running window as it is.
    main->Options()->optToolbar[c.easy ? 1 : 0]->click();
    main->Options()->optIcons[1]->click();
    EXPECT_EQ(main->ToolbarImageList(), c.imageList);
    EXPECT_EQ(menu("mnuI2CComm")->menuAction()->isVisible(), c.menusShown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToolbarLookTest,
                         ::testing::Values(LookCase{"easy", true, 2, 0, {44, 44}, false, false},
                                           LookCase{"standardSmall", false, 0, 2, {20, 18}, true, true},
                                           LookCase{"standardNormal", false, 1, 1, {32, 29}, true, true},
                                           LookCase{"standardLarge", false, 2, 0, {44, 44}, true, true},
                                           LookCase{"standardNoSize", false, -1, 0, {44, 44}, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kx::test
