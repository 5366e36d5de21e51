// The I2C commander's window: chip variants and N1A, settings saved at unload
// and restored at start, close and Exit, the layout on resizing and scrolling.
#include "M801TestSupport.h"

#include "kxTestFiles.h"
#include "kxTwips.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

using namespace kx::test;

TEST_F(M801Test, StartsAsThe51802WithoutN1A) {
    EXPECT_EQ(window->windowTitle(), "51802 Motor Commander");
    EXPECT_EQ(window->logFrame()->title(), "51802 Command History");
    EXPECT_EQ(window->logFrame()->toolTip(), "51802 Motor History");
    EXPECT_EQ(window->commandPanel()->title(), "51802 Motor Commands");
    for (int i : {8137, 9137}) {
        EXPECT_TRUE(chk(i)->isChecked()) << i;
        EXPECT_FALSE(chk(i)->isEnabled()) << i;
    }
    EXPECT_TRUE(ctl<QGroupBox>("frmSetStall")->isHidden());
    EXPECT_FALSE(n1a()->isChecked());
    EXPECT_EQ(bar(9137)->maximum(), 2047);
    EXPECT_EQ(ctl<QLabel>("lblCmd", 17)->text(), "Pos2[15:8]");
    EXPECT_EQ(ctl<QLabel>("lblCmd", 15)->text(), "Pos2[7:0]");
    EXPECT_EQ(master->I2CAddressMask(), 0xC0);
}

TEST_F(M801Test, PwmBoxesAreTheUsersAcrossSwitchesAndResizes) {
    QRadioButton *v02 = radio("optZEPH51802");
    QRadioButton *v04 = radio("optZEPH51804");
    click(v04);
    EXPECT_EQ(window->windowTitle(), "51804 Motor Commander");
    EXPECT_FALSE(ctl<QGroupBox>("frmSetStall")->isHidden());
    EXPECT_TRUE(chk(9137)->isEnabled());
    EXPECT_FALSE(chk(9137)->isChecked());
    EXPECT_FALSE(chk(8137)->isChecked());
    // The user's choice on the 51804 survives resizes.
    click(chk(9137));
    window->resize(window->width() + 40, window->height() + 40);
    QApplication::processEvents();
    EXPECT_TRUE(chk(9137)->isChecked());
    EXPECT_FALSE(chk(8137)->isChecked());
    // The 51802 holds both at 1; its setup on every resize must not take the 1s as the user's.
    click(v02);
    for (int i = 0; i < 3; ++i) {
        window->resize(window->width() + 10, window->height());
        QApplication::processEvents();
    }
    EXPECT_TRUE(chk(8137)->isChecked());
    EXPECT_FALSE(chk(8137)->isEnabled());
    click(v04);
    EXPECT_TRUE(chk(9137)->isChecked());
    EXPECT_FALSE(chk(8137)->isChecked());
}

TEST_F(M801Test, N1ASetsTheSecurePositionRange) { expectN1ASetsTheSecurePositionRange("3E8", 1000); }

TEST_F(M801Test, CloseBoxAndExitOnlyHide) {
    QSignalSpy unload(window.get(), &kxgui::kxCommander::UnloadRequest);
    window->close();
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(unload.count(), 1);
    window->show();
    auto *exit = window->findChild<QAction *>("mnuM801I2C_Exit");
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(unload.count(), 2);
    EXPECT_FALSE(QFile::exists(tempPath(".frmM801Commands_default.kxC")));
}

TEST_F(M801Test, UnloadWritesTheDefaultFileThatTheNextStartRestores) {
    click(radio("optZEPH51804"));
    click(chk(2150));
    typeEnter(txt(1137), "C");
    click(n1a());
    typeEnter(txt(9137), "7F");
    window->M801LogEntry("T<:000000:C0 85:0 'HardStop");
    QSignalSpy unload(window.get(), &kxgui::kxCommander::UnloadRequest);
    window->Unload();
    EXPECT_EQ(unload.count(), 1);
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(window->logModel().count(), 0);
    ASSERT_TRUE(QFile::exists(tempPath(".frmM801Commands_default.kxC")));

    window = std::make_unique<kxgui::frmM801Commands>();
    EXPECT_FALSE(n1a()->isChecked());
    window->LoadSettings();
    // Both reactions ran: the 51804 setup and the N1A range.
    EXPECT_EQ(window->windowTitle(), "51804 Motor Commander");
    EXPECT_FALSE(ctl<QGroupBox>("frmSetStall")->isHidden());
    EXPECT_TRUE(chk(9137)->isEnabled());
    EXPECT_TRUE(n1a()->isChecked());
    EXPECT_EQ(bar(9137)->maximum(), 255);
    EXPECT_TRUE(chk(2150)->isChecked());
    EXPECT_EQ(bar(1137)->value(), 12);
    EXPECT_EQ(window->scrollBar()->value(), 0);
    EXPECT_EQ(window->commandPanel()->y(), 0);
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// Settings restored: each field shows the text the user left, a text typed
// without Enter red beside the value its command still sends; no field is
// black unless it reads that value.
TEST_F(M801Test, RestoredFieldsShowTheirTextsAndMarkTheUncommittedOnes) {
    const struct {
        int index;
        const char *committed;  // typed with Enter first, or nothing
        const char *typed;      // then typed without Enter, or nothing
        const char *shown;
        int bar;
    } cases[] = {
        {1137, nullptr, "A", "A", 9},
        {2137, "C", "3", "3", 12},
        {3137, "7", nullptr, "07", 7},
        {9137, "7FF", "12", "12", 2047},
        {2139, "1234", "5678", "5678", 0x91A},
        {5136, "40", "09", "09", 0x40},
    };
    for (const auto &c : cases) {
        if (c.committed)
            typeEnter(txt(c.index), c.committed);
        if (c.typed) {
            txt(c.index)->selectAll();
            QTest::keyClicks(txt(c.index), c.typed);
        }
        ASSERT_EQ(txt(c.index)->text(), c.shown) << c.index;
        ASSERT_EQ(bar(c.index)->value(), c.bar) << c.index;
    }
    window->Unload();

    window = std::make_unique<kxgui::frmM801Commands>();
    window->LoadSettings();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(txt(c.index)->text(), c.shown);
        EXPECT_EQ(bar(c.index)->value(), c.bar);
        if (c.typed) {
            EXPECT_TRUE(red(txt(c.index)));
        }
    }
    for (QObject *o : kx::ctrlArray(window.get(), "scrCmd")) {
        const int i = kx::ctrlIndex(o);
        if (fields().spec(i)->rule == kxgui::FieldRule::Mask && !red(txt(i))) {
            EXPECT_EQ(txt(i)->text().toInt(nullptr, 16), bar(i)->value()) << i;
        }
    }
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// An address typed without Enter comes back as typed and red, where the list
// would write its entry over it; the commands still go to the address last
// committed, and an address committed comes back with it.
TEST_F(M801Test, AnAddressTypedWithoutEnterComesBackAsTypedAndTheCommittedOneIsSent) {
    const struct {
        const char *name;
        int index;
        const char *committed;  // typed with Enter first
        const char *typed;      // then typed without Enter, or nothing
        const char *shown;
        const char *list;       // the list's text: what the commands send
        bool red;               // the box names another address than the list
    } cases[] = {
        {"txtI2CAdr", -1, "3", "5", "5", "3", true},
        {"txtOTPAdr", 138, "6", nullptr, "06", "6", false},
        // The OTP list follows every keystroke: the commands read the 2 typed.
        {"txtOTPAdr", 144, "1", "2", "2", "2", false},
    };
    const auto box = [this](const auto &c) { return ctl<QLineEdit>(c.name, c.index); };
    const auto list = [this](const auto &c) {
        return c.index < 0 ? ctl<QComboBox>("cmbI2CAdr") : ctl<QComboBox>("cmbOTPAdr", c.index);
    };
    for (const auto &c : cases) {
        typeEnter(box(c), c.committed);
        if (c.typed) {
            box(c)->selectAll();
            QTest::keyClicks(box(c), c.typed);
        }
        ASSERT_EQ(box(c)->text(), c.shown) << c.name << c.index;
        ASSERT_EQ(list(c)->currentText(), c.list) << c.name << c.index;
    }
    window->Unload();

    window = std::make_unique<kxgui::frmM801Commands>();
    window->Init(master.get(), nullptr, nullptr, nullptr);
    window->LoadSettings();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + std::to_string(c.index));
        EXPECT_EQ(box(c)->text(), c.shown);
        EXPECT_EQ(list(c)->currentText(), c.list);
        EXPECT_EQ(red(box(c)), c.red);
    }
    replaceChip(kx::sim::Sim5180xChip::ZEPH51804, 3, false);
    chip->slave().clearTrace();
    clickCommand(133);
    EXPECT_EQ(busFrames(), QStringList{"C6 85"});
    EXPECT_EQ(chip->commands(), QStringList{"HardStop"});
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// A default file that does not load is kept beside it when the window's
// state is saved over it at unload.
TEST_F(M801Test, ADefaultFileThatDidNotLoadIsKeptWhenTheUnloadSavesOverIt) {
    const QString file = tempPath(".frmM801Commands_default.kxC");
    const QByteArray newer = "[kxLib Form Settings Configuration File]\r\nName=frmM801Commands\r\n"
                             "Caption=\"51804 Motor Commander\"\r\n\r\n"
                             "[txtI2CAdr]\r\nText=\"05\"\r\nLocked\r\n\r\n";
    ASSERT_NO_FATAL_FAILURE(writeBytes(file, newer));
    window = std::make_unique<kxgui::frmM801Commands>();
    window->Init(master.get(), nullptr, nullptr, nullptr);
    window->LoadSettings();
    typeEnter(txt(1137), "C");
    window->Unload();

    EXPECT_EQ(fileBytes(tempPath(".frmM801Commands_default.not-loaded.kxC")), newer);
    window = std::make_unique<kxgui::frmM801Commands>();
    window->LoadSettings();
    EXPECT_EQ(bar(1137)->value(), 12) << "the state saved at unload loads";
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

TEST_F(M801Test, LayoutFollowsTheResizeRules) {
    const int panelW = kx::pixelsToTwips(window->commandPanel()->width());
    const int tolerance = 2 * kx::pixelsToTwips(1);
    window->resize(kx::twipsToPixels(15000), kx::twipsToPixels(9600));
    QApplication::processEvents();
    auto near = [tolerance](int got, int want) { return std::abs(got - want) <= tolerance; };
    const int W = kx::pixelsToTwips(window->width());
    EXPECT_TRUE(near(kx::pixelsToTwips(window->commandPanel()->mapTo(window->logFrame()->parentWidget(), QPoint()).x()),
                     W - panelW - 500));
    EXPECT_TRUE(near(kx::pixelsToTwips(window->logFrame()->width()), W - panelW - 600));
    EXPECT_TRUE(near(kx::pixelsToTwips(window->scrollBar()->x()), panelW + (W - panelW - 600) + 200));
    // A window made smaller stops at what its parts need with their scroll
    // bars, far below the designed 15000 x 9500.
    window->resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_LT(window->width(), kx::twipsToPixels(15000) / 2);
    EXPECT_LT(window->height(), kx::twipsToPixels(9500) / 2);
}

TEST_F(M801Test, ScrollBarMovesThePanel) {
    window->resize(kx::twipsToPixels(15000), kx::twipsToPixels(9600));
    QApplication::processEvents();
    QScrollBar *s = window->scrollBar();
    const int panelH = kx::pixelsToTwips(window->commandPanel()->height());
    ASSERT_FALSE(s->isHidden());
    EXPECT_NEAR(s->maximum(), panelH - kx::pixelsToTwips(window->height()) + 700, 2 * kx::pixelsToTwips(1));
    s->setValue(std::min(1200, s->maximum()));
    EXPECT_NEAR(kx::pixelsToTwips(window->commandPanel()->y()), -s->value(), kx::pixelsToTwips(1));
    s->setValue(0);
    EXPECT_EQ(window->commandPanel()->y(), 0);
    // A window taller than the panel has nothing to scroll.
    window->resize(window->width(), window->commandPanel()->height() + kx::twipsToPixels(1400));
    QApplication::processEvents();
    EXPECT_TRUE(s->isHidden());
    EXPECT_GE(s->minimum(), 0);
}

TEST_F(M801Test, WheelScrollsThePanelAndChangesOnlyAFocusedBox) {
    QComboBox *address = ctl<QComboBox>("cmbI2CAdr");
    address->setCurrentIndex(4);
    expectWheelScrollsThePanel(address);
}

TEST_F(M801Test, FirstActivationMovesTheWindowDownOnce) {
    window->move(40, 10);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(window->y(), kx::twipsToPixels(1450));
    EXPECT_EQ(window->x(), 40);
    window->move(40, 10);
    QWidget other;
    other.show();
    other.activateWindow();
    (void)QTest::qWaitForWindowActive(&other); // activation is not always reported offscreen; the position is what counts
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get()); // activation is not always reported offscreen; the position is what counts
    EXPECT_EQ(window->y(), 10);
    window->SetPosition(1, 2);
    EXPECT_EQ(window->y(), 10);
}

TEST_F(M801Test, NoControlIsClipped) {
    for (bool v04 : {false, true}) {
        radio(v04 ? "optZEPH51804" : "optZEPH51802")->setChecked(true);
        QApplication::processEvents();
        for (QWidget *w : window->commandPanel()->findChildren<QWidget *>()) {
            if (!w->isVisibleTo(window.get()) || w->objectName().isEmpty())
                continue;
            const QSize hint = w->minimumSizeHint();
            EXPECT_GE(w->width(), hint.width()) << w->objectName().toStdString() << kx::ctrlIndex(w);
            EXPECT_GE(w->height(), hint.height()) << w->objectName().toStdString() << kx::ctrlIndex(w);
            const QWidget *p = w->parentWidget();
            EXPECT_TRUE(p->rect().contains(w->geometry())) << w->objectName().toStdString() << kx::ctrlIndex(w);
        }
    }
}

TEST_F(M801Test, InitLoadsTheDefaultFileWhenBothOptionsAreTicked) {
    click(radio("optZEPH51804"));
    window->Unload();
    ASSERT_TRUE(QFile::exists(tempPath(".frmM801Commands_default.kxC")));

    OptionsForm options;
    for (bool atStartUp : {false, true}) {
        options.boxes[0]->setChecked(atStartUp);
        window = std::make_unique<kxgui::frmM801Commands>();
        window->Init(master.get(), nullptr, nullptr, nullptr);
        EXPECT_EQ(window->windowTitle(), atStartUp ? "51804 Motor Commander" : "51802 Motor Commander");
    }
    options.boxes[2]->setChecked(false);
    window = std::make_unique<kxgui::frmM801Commands>();
    window->Init(master.get(), nullptr, nullptr, nullptr);
    EXPECT_EQ(window->windowTitle(), "51802 Motor Commander");
}
