// The LIN commander window: what it shows after loading, with and without its
// settings; the chip variants and N1A; the resize rules and the panel's
// scrolling; close, Exit and the first activation.
#include "M801LinTestSupport.h"

#include "kxControls.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>

using kx::test::M801LinWindowTest;
using kx::test::OptionsForm;

TEST_F(M801LinWindowTest, LoadsWithItsDefaults) {
    EXPECT_EQ(ctl<QComboBox>("cmbLiNAdr")->currentText(), "00");
    EXPECT_EQ(ctl<QLineEdit>("txtLiNAdr")->text(), "00");
    for (int j = 2; j <= 4; ++j) {
        EXPECT_EQ(ctl<QComboBox>("cmbLiNAdrSec", j)->currentText(), QStringLiteral("0%1").arg(j));
        EXPECT_EQ(ctl<QLineEdit>("txtLiNAdrSec", j)->text(), QStringLiteral("0%1").arg(j));
        EXPECT_EQ(ctl<QComboBox>("cmbLiNAdrSec", j)->count(), 128);
    }
    EXPECT_EQ(ctl<QComboBox>("cmbLiNAdr")->itemText(127), "7F");
    // The item's data holds the number that its text shows in hex.
    EXPECT_EQ(ctl<QComboBox>("cmbLiNAdr")->itemData(127).toInt(), 127);
    EXPECT_TRUE(radio("optCmdStyle", 2)->isChecked());
    EXPECT_EQ(radio("optCmdStyle", 2)->text(), "Specific Id (3Ch)");
    EXPECT_EQ(window->GetCommandStyle(), 2);
    EXPECT_EQ(ctl<QLineEdit>("txtOTPAdr", 138)->text(), "00");
    EXPECT_EQ(ctl<QLineEdit>("txtOTPAdr", 144)->text(), "00");
    EXPECT_FALSE(n1a()->isChecked());
    // Without N1A the secure position goes up to 7FFh, eleven bits. With it the limit is 255.
    EXPECT_EQ(bar(9137)->maximum(), 2047);
    EXPECT_TRUE(radio("optZEPH51801")->isChecked());
    EXPECT_EQ(window->windowTitle(), "51801 LiN Motor Commander");
    EXPECT_TRUE(logLines().isEmpty());
    // The identifier boxes start with four proposals, but nothing counts as assigned yet: the
    // table is empty.
    EXPECT_EQ(window->assignedIds().Count(), 0);
    // The identifier selectors: 62 identifiers, 3C and 3D left out; the defaults.
    auto *ids = ctl<QComboBox>("cmbAssignId", 1);
    ASSERT_EQ(ids->count(), 62);
    // Index and identifier agree up to 3B. From 3E on they differ by two, so the number has to
    // come from the item's data and not from its index.
    EXPECT_EQ(ids->itemText(59), "3B");
    EXPECT_EQ(ids->itemText(60), "3E");
    EXPECT_EQ(ids->itemData(60).toInt(), 0x3E);
    EXPECT_EQ(window->BuildAssignIdText(),
              "1F=General purp. 2bytes; 01=GetStatus; 11=SetPosShort 1 motor; 21=SetPosShort 2 motors;");
    EXPECT_EQ(window->height(), kx::twipsToPixels(9600));
}

TEST_F(M801LinWindowTest, SettingsComeBackWithThePanelAtTheTopAndNothingRed) {
    OptionsForm options;
    // The 51807 has to be chosen before the addresses are typed: its list reaches 9, while the
    // other variants end at 7, and the zap box below gets a 9.
    click(radio("optZEPH51807"));
    click(radio("optCmdStyle", 0));
    typeEnter(ctl<QLineEdit>("txtLiNAdr"), "7f");
    click(n1a());
    typeEnter(txt(1137), "C");
    // The bar behind this box keeps half the position, rounded down: 0x1235 is 4661, and the bar
    // comes back as 2330.
    typeEnter(txt(3139), "1235");
    typeEnter(ctl<QLineEdit>("txtOTPAdr", 138), "5");
    typeEnter(ctl<QLineEdit>("txtOTPAdr", 144), "9");
    // The scroll position and the log entry after it are set in order to be lost: neither may come
    // back with the settings.
    window->scrollBar()->setValue(2000);
    window->M801LiNLogEntry("T<:000000:3C 80 85 85 FF FF FF FF FF 75'HardStop");
    // Unload writes the settings file and leaves the log empty, unlike closing the window, which
    // only hides it.
    window->Unload();
    ASSERT_TRUE(QFile::exists(tempPath(".frmM801LiNCommands_default.kxC")));
    EXPECT_TRUE(logLines().isEmpty());

    makeWindow();
    EXPECT_EQ(window->windowTitle(), "51807 LiN Motor Commander");
    EXPECT_TRUE(radio("optCmdStyle", 0)->isChecked());
    EXPECT_EQ(window->GetCommandStyle(), 0);
    EXPECT_EQ(ctl<QComboBox>("cmbLiNAdr")->currentText(), "7F");
    EXPECT_TRUE(n1a()->isChecked());
    EXPECT_EQ(bar(9137)->maximum(), 255);
    EXPECT_EQ(bar(1137)->value(), 12);
    EXPECT_EQ(bar(3139)->value(), 2330);
    EXPECT_EQ(ctl<QLineEdit>("txtOTPAdr", 138)->text(), "05");
    EXPECT_EQ(ctl<QLineEdit>("txtOTPAdr", 144)->text(), "09");
    EXPECT_EQ(window->scrollBar()->value(), 0);
    EXPECT_EQ(window->commandPanel()->y(), 0);
    // Red marks a text that was not committed to the value its command sends. Everything was typed
    // with Enter here, so a restore that brought back the texts without their values would show up
    // as a red box.
    for (QObject *box : kx::ctrlArray(window.get(), "txtCmd"))
        EXPECT_FALSE(red(static_cast<QLineEdit *>(box))) << kx::ctrlIndex(box);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();

    // Without "Load settings LIN Commander" the defaults stay.
    options.boxes[4]->setChecked(false);
    // The settings saved above name the 51807 and address 7F. With the option cleared, the new
    // window must not take them over.
    makeWindow();
    EXPECT_EQ(window->windowTitle(), "51801 LiN Motor Commander");
    EXPECT_EQ(ctl<QComboBox>("cmbLiNAdr")->currentText(), "00");
}

// A restart shows each field as the user left it: a text typed without Enter
// stays red beside the value its command still sends, a committed one is black.
// The second to fourth motors' positions are sent as typed: black either way.
TEST_F(M801LinWindowTest, RestartKeepsUncommittedTextsRedAndCommittedOnesBlack) {
    OptionsForm options;
    // An A typed over the loaded 9 is red, but 05 typed over a committed 5 names the same value
    // and stays black. Enter also pads the text, so 7 shows as 07. In 3139 and 5139 text and bar
    // may differ and still be black: 0300 stands beside 0x100, half of the committed 0200.
    const struct {
        int index;
        const char *committed;  // typed with Enter first, or nothing
        const char *typed;      // then typed without Enter, or nothing
        const char *shown;
        int bar;
        bool red;
    } cases[] = {
        {1137, nullptr, "A", "A", 9, true},
        {2137, "C", "3", "3", 12, true},
        {3137, "7", nullptr, "07", 7, false},
        {4137, "5", "05", "05", 5, false},
        {9137, "7FF", nullptr, "7FF", 2047, false},
        {2139, "1234", nullptr, "1234", 0x91A, false},
        {3139, nullptr, "0101", "0101", 0, false},
        {4139, "0103", nullptr, "0103", 0x81, false},
        {5139, "0200", "0300", "0300", 0x100, false},
        {1125, "12", "34", "34", 0x12, true},
    };
    // Enter commits the first text to the bar. The second replaces it by keystrokes alone, so the
    // bar keeps the first value.
    for (const auto &c : cases) {
        if (c.committed)
            typeEnter(txt(c.index), c.committed);
        if (c.typed) {
            txt(c.index)->selectAll();
            QTest::keyClicks(txt(c.index), c.typed);
        }
        // These checks are fatal, because with a wrong state before the restart the comparison
        // after it would prove nothing.
        ASSERT_EQ(txt(c.index)->text(), c.shown) << c.index;
        ASSERT_EQ(bar(c.index)->value(), c.bar) << c.index;
    }
    window->Unload();

    makeWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(txt(c.index)->text(), c.shown);
        EXPECT_EQ(bar(c.index)->value(), c.bar);
        EXPECT_EQ(red(txt(c.index)), c.red);
    }
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

// The address boxes come back as the user left them: one that names the
// address its list has committed black, one typed without Enter red beside the
// list's entry, which is still what the commands send.
TEST_F(M801LinWindowTest, AddressBoxesComeBackAsLeftAndRedOnlyWhereTypedWithoutEnter) {
    OptionsForm options;
    const struct {
        const char *name;
        // -1 stands for a box without an index of its own, as txtLiNAdr is a single control.
        int index;
        const char *committed;  // typed with Enter first, or nothing
        const char *typed;      // then typed without Enter, or nothing
        const char *shown;
        const char *list;       // the list's text: what the commands send
        bool red;
    } cases[] = {
        {"txtLiNAdr", -1, "7f", nullptr, "7F", "7F", false},
        {"txtLiNAdrSec", 2, "10", "5", "5", "10", true},
        {"txtLiNAdrSec", 3, "33", nullptr, "33", "33", false},
        {"txtLiNAdrSec", 4, nullptr, nullptr, "04", "04", false},
        {"txtOTPAdr", 138, "5", nullptr, "05", "5", false},
        // The list follows every keystroke: the commands read the 3 typed.
        {"txtOTPAdr", 144, nullptr, "3", "3", "3", false},
    };
    // The lambdas take auto because the row type has no name that a parameter could use.
    const auto box = [this](const auto &c) { return ctl<QLineEdit>(c.name, c.index); };
    const auto list = [this](const auto &c) {
        // A box and its list differ only in the prefix: txtLiNAdrSec 2 belongs to cmbLiNAdrSec 2.
        const QString name = QString::fromLatin1(c.name).replace("txt", "cmb");
        return ctl<QComboBox>(name.toLatin1().constData(), c.index);
    };
    for (const auto &c : cases) {
        if (c.committed)
            typeEnter(box(c), c.committed);
        if (c.typed) {
            box(c)->selectAll();
            QTest::keyClicks(box(c), c.typed);
        }
        ASSERT_EQ(box(c)->text(), c.shown) << c.name << c.index;
        // The two can differ in form without being red, as 05 in an OTP box beside 5 in its list.
        // The 5 typed for txtLiNAdrSec 2 does not reach the list, which keeps the committed 10.
        ASSERT_EQ(list(c)->currentText(), c.list) << c.name << c.index;
        if (c.red) {
            ASSERT_TRUE(red(box(c))) << c.name << c.index;
        }
    }
    // The second round saves what the first one restored. A red text that was only painted again,
    // and not taken back as uncommitted, could get through one restart and be lost in the next.
    for (int restart = 1; restart <= 2; ++restart) {
        window->Unload();
        makeWindow();
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + std::to_string(c.index) + " restart " + std::to_string(restart));
            EXPECT_EQ(box(c)->text(), c.shown);
            EXPECT_EQ(list(c)->currentText(), c.list);
            EXPECT_EQ(red(box(c)), c.red);
        }
    }
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

TEST_F(M801LinWindowTest, ChipVariants) {
    const struct {
        const char *option;
        const char *title, *history;
        bool stallAndPosParam, runVelocity, otpParamEx, resetToDefaults, is51807;
        int otpAddresses;
        const char *vbatMin, *vbatMax;
        // Both values are in twips. Hiding the stall and position parameter frames saves 3330: the
        // OTP frame moves up from 13485 to 10155 and the panel shrinks from 15355 to 12025. The
        // panel thus ends 1870 below that top in each variant.
        int otpTop, panelHeight;
    } cases[] = {
        {"optZEPH51807", "51807 LiN Motor Commander", "51807 Command History", true, false, true, false, true, 10,
         "13V", "18V", 13485, 15355},
        {"optZEPH51801", "51801 LiN Motor Commander", "51801 Command History", false, false, false, true, false, 8,
         "9V", "10V", 10155, 12025},
        {"optZEPH51803", "51803 LiN Motor Commander", "51803 Command History", true, true, false, false, false, 8,
         "9V", "10V", 13485, 15355},
    };
    // The rows run on one window, which loads as a 51801. With the 51807 first, every click is a
    // real change of variant, and each row also shows that nothing of the one before stays behind.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        click(radio(c.option));
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_EQ(window->logFrame()->title(), c.history);
        EXPECT_EQ(window->commandPanel()->title(), QString(c.title).left(5) + " Motor Commands");
        EXPECT_EQ(ctl<QGroupBox>("frmSetStall")->isVisible(), c.stallAndPosParam);
        EXPECT_EQ(ctl<QGroupBox>("frSetPosParam")->isVisible(), c.stallAndPosParam);
        EXPECT_FALSE(ctl<QGroupBox>("frCmd", 10)->isVisible());
        EXPECT_EQ(button(151)->isEnabled(), c.runVelocity);
        EXPECT_EQ(button(159)->isEnabled(), c.runVelocity);
        EXPECT_EQ(ctl<QLabel>("lblCmd", 22)->isEnabled(), c.runVelocity);
        EXPECT_EQ(button(255)->isEnabled(), c.otpParamEx);
        EXPECT_EQ(txt(255)->isEnabled(), c.otpParamEx);
        EXPECT_EQ(button(135)->isEnabled(), c.resetToDefaults);
        EXPECT_EQ(chk(10137)->isEnabled(), c.is51807);
        EXPECT_EQ(txt(11137)->isEnabled(), c.is51807);
        EXPECT_EQ(bar(5150)->isEnabled(), c.is51807);
        // 3150 and 5150 trade places. They feed the same half byte of SetStallParam, 5150 on the
        // 51807 and 3150 on the 51803, so only one of them is enabled at a time.
        EXPECT_EQ(txt(3150)->isEnabled(), !c.is51807);
        for (int index : {138, 144}) {
            auto *list = ctl<QComboBox>("cmbOTPAdr", index);
            ASSERT_EQ(list->count(), c.otpAddresses);
            EXPECT_EQ(list->itemText(c.otpAddresses - 1), QString::number(c.otpAddresses - 1));
            // The address it showed stays, as its selection.
            EXPECT_EQ(list->currentText(), "0");
            EXPECT_EQ(list->currentIndex(), 0);
        }
        EXPECT_EQ(window->VbatMin(), c.vbatMin);
        EXPECT_EQ(window->VbatMax(), c.vbatMax);
        auto *otp = ctl<QGroupBox>("frCmd", 1);
        EXPECT_EQ(window->frameTopTwips(otp), c.otpTop);
        EXPECT_EQ(otp->y(), kx::twipsToPixels(c.otpTop));
        EXPECT_EQ(window->panelHeightTwips(), c.panelHeight);
        EXPECT_EQ(window->commandPanel()->height(), kx::twipsToPixels(c.panelHeight));
        // The range is what the panel has beyond the window, plus 900 twips. At the loading height
        // of 9600 a panel of 15355 gives 15355 - 9600 + 900 = 6655, up to pixel rounding. The max
        // keeps a tall window from giving a negative range.
        EXPECT_EQ(window->scrollBar()->maximum(),
                  std::max(0, c.panelHeight - kx::pixelsToTwips(window->height()) + 900));
    }
}

TEST_F(M801LinWindowTest, TypedIdsAndOtpAddressesOutliveRestarts) {
    OptionsForm options;
    // No identifier in the list is 7E: the box keeps it as typed, with nothing selected.
    auto *id2 = ctl<QComboBox>("cmbAssignId", 2);
    id2->lineEdit()->selectAll();
    QTest::keyClicks(id2->lineEdit(), "7E");
    // -1 shows that the text matches no entry. Settings that kept only the selected index would
    // lose it.
    ASSERT_EQ(id2->currentIndex(), -1);
    // The untouched lists are noted as well, since bringing back one typed text must not disturb
    // them.
    const QString id1 = ctl<QComboBox>("cmbAssignId", 1)->currentText();
    const QString otp138 = ctl<QComboBox>("cmbOTPAdr", 138)->currentText();
    const QString otp144 = ctl<QComboBox>("cmbOTPAdr", 144)->currentText();
    ASSERT_EQ(otp138, "0");
    ASSERT_EQ(otp144, "0");
    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE(restart);
        window->Unload();
        makeWindow();
        EXPECT_EQ(ctl<QComboBox>("cmbAssignId", 2)->currentText(), "7E");
        EXPECT_EQ(ctl<QComboBox>("cmbAssignId", 2)->currentIndex(), -1);
        EXPECT_EQ(ctl<QComboBox>("cmbAssignId", 1)->currentText(), id1);
        EXPECT_EQ(ctl<QComboBox>("cmbOTPAdr", 138)->currentText(), otp138);
        EXPECT_EQ(ctl<QComboBox>("cmbOTPAdr", 144)->currentText(), otp144);
    }
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

TEST_F(M801LinWindowTest, ChipSetupsKeepTheOtpAddresses) {
    auto *adr138 = ctl<QLineEdit>("txtOTPAdr", 138);
    auto *adr144 = ctl<QLineEdit>("txtOTPAdr", 144);
    auto *list138 = ctl<QComboBox>("cmbOTPAdr", 138);
    auto *list144 = ctl<QComboBox>("cmbOTPAdr", 144);
    // 5 and 3 exist in the lists of all three variants, which go to 7 at least, so no switch has a
    // reason to drop them.
    typeEnter(adr138, "5");
    typeEnter(adr144, "3");
    for (const char *option : {"optZEPH51807", "optZEPH51803", "optZEPH51801"}) {
        SCOPED_TRACE(option);
        click(radio(option));
        // A resize can run the chip setup again, so the addresses have to survive that as well as
        // the switch itself.
        window->resize(window->width() + 30, window->height() + 30);
        QApplication::processEvents();
        EXPECT_EQ(adr138->text(), "05");
        EXPECT_EQ(adr144->text(), "03");
        EXPECT_FALSE(red(adr138));
        EXPECT_EQ(list138->currentIndex(), 5);
        EXPECT_EQ(list138->currentText(), "5");
        EXPECT_EQ(list144->currentText(), "3");
    }
    // A pick in the list is what writes the box, with the address the commands read.
    list144->setCurrentIndex(6);
    EXPECT_EQ(adr144->text(), "06");
    EXPECT_FALSE(red(adr144));
}

TEST_F(M801LinWindowTest, PwmStatesSurviveSwitchesAndResizes) {
    click(radio("optZEPH51801"));
    // The 51801 forces the PWM boxes on and locks them, whatever the user had chosen.
    EXPECT_TRUE(chk(8137)->isChecked());
    EXPECT_FALSE(chk(8137)->isEnabled());
    click(radio("optZEPH51803"));
    // 8137 is the box that tells: its user state, off, differs from the forced one. 9137 is on
    // either way and could not show a lost state by itself.
    chk(8137)->setChecked(false);
    chk(9137)->setChecked(true);
    click(radio("optZEPH51801"));
    EXPECT_TRUE(chk(8137)->isChecked());
    EXPECT_TRUE(chk(9137)->isChecked());
    EXPECT_FALSE(chk(9137)->isEnabled());
    // A resize runs the 51801 setup again: the forced states are not taken as the user's.
    window->resize(window->width() + 30, window->height() + 30);
    QApplication::processEvents();
    click(radio("optZEPH51803"));
    // The off state has to come from what was kept when the 51801 took over. Read from the boxes
    // after the resize, it would have been the forced one.
    EXPECT_FALSE(chk(8137)->isChecked());
    EXPECT_TRUE(chk(9137)->isChecked());
    EXPECT_TRUE(chk(8137)->isEnabled());
    // A resize with the 51803 keeps what the user changed since.
    chk(8137)->setChecked(true);
    window->resize(window->width() + 30, window->height());
    QApplication::processEvents();
    EXPECT_TRUE(chk(8137)->isChecked());
    // The 51807 forces nothing: it shows the states as the user left them on the 51803.
    click(radio("optZEPH51807"));
    EXPECT_TRUE(chk(8137)->isChecked());
    EXPECT_TRUE(chk(9137)->isChecked());
}

TEST_F(M801LinWindowTest, N1ASetsTheSecurePositionToZeroAndItsRange) {
    // 5DC is 1500, which fits the range up to 2047 but not the 255 that N1A allows.
    expectN1ASetsTheSecurePositionRange("5DC", 1500);
}

TEST_F(M801LinWindowTest, ResizeRulesAndScrolling) {
    // Sizes go from twips to pixels and back with rounding, so they are compared with two pixels
    // of slack.
    const int tolerance = 2 * kx::pixelsToTwips(1);
    auto near = [tolerance](int got, int want) { return std::abs(got - want) <= tolerance; };
    // Smaller than designed: the window keeps its size and the log half narrows.
    window->resize(kx::twipsToPixels(12000), kx::twipsToPixels(6000));
    QApplication::processEvents();
    EXPECT_TRUE(near(kx::pixelsToTwips(window->width()), 12000)) << window->width();
    EXPECT_TRUE(near(kx::pixelsToTwips(window->height()), 6000)) << window->height();
    // The formulas start from the width the window really got. At exactly 12000 the log is 12000 -
    // 6945 - 600 = 4455 wide, and the scroll bar starts at 6945 + 4455 + 200 = 11600.
    const int W = kx::pixelsToTwips(window->width());
    const int panelW = 6945;
    EXPECT_TRUE(near(kx::pixelsToTwips(window->logFrame()->width()), W - panelW - 600));
    EXPECT_TRUE(near(kx::pixelsToTwips(window->logFrame()->height()), kx::pixelsToTwips(window->height()) - 700));
    EXPECT_TRUE(near(kx::pixelsToTwips(window->scrollBar()->x()), panelW + (W - panelW - 600) + 200));

    QScrollBar *s = window->scrollBar();
    EXPECT_EQ(s->singleStep(), 100);
    EXPECT_EQ(s->pageStep(), 500);
    s->setValue(3000);
    // The scroll bar counts in twips while the panel moves in pixels, upwards and so to a negative
    // y.
    EXPECT_EQ(window->commandPanel()->y(), -kx::twipsToPixels(3000));
    s->setValue(s->maximum());
    EXPECT_EQ(window->commandPanel()->y(), -kx::twipsToPixels(s->maximum()));
    s->setValue(0);
    EXPECT_EQ(window->commandPanel()->y(), 0);
    // A window taller than the panel leaves it at the top.
    window->resize(window->width(), window->commandPanel()->height() + kx::twipsToPixels(1400));
    QApplication::processEvents();
    // The window is 1400 twips taller than the panel, more than the 900 that the range adds. The
    // sum is about -500, so the range closes to 0.
    EXPECT_EQ(s->maximum(), 0);
    EXPECT_EQ(window->commandPanel()->y(), 0);
}

TEST_F(M801LinWindowTest, WheelScrollsThePanelAndChangesOnlyAFocusedBox) {
    QComboBox *command = ctl<QComboBox>("cmbROMPointer", 4);
    // This entry has others before and after it in the list, so a wheel turn that reached the list
    // could change it in either direction.
    ASSERT_EQ(command->currentText(), "SetPosShort 2 motors");
    expectWheelScrollsThePanel(command);
}

TEST_F(M801LinWindowTest, CloseBoxAndExitOnlyHideAndTheFirstActivationPlacesTheWindow) {
    // Built here without makeWindow, because the window has to stand at 40, 10 before it is shown
    // and activated for the first time.
    window = std::make_unique<kxgui::frmM801LiNCommands>();
    window->Init(nullptr, nullptr, nullptr, nullptr);
    window->move(40, 10);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The first activation sets only the top edge. The x from the move stays.
    EXPECT_EQ(window->y(), kx::twipsToPixels(1450));
    EXPECT_EQ(window->x(), 40);

    QSignalSpy unload(window.get(), &kxgui::kxCommander::UnloadRequest);
    // This entry has to outlive the close, which hides the window and emits UnloadRequest but
    // neither destroys the window nor empties its log.
    window->M801LiNLogEntry("L :kept");
    window->close();
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(unload.count(), 1);
    window->move(40, 10);
    window->show();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get()); // activation is not always reported offscreen; the position is what counts
    // The placing happens once: a window moved after that keeps its place when it is shown again.
    EXPECT_EQ(window->y(), 10);
    EXPECT_EQ(logLines(), QStringList{"L :kept"});
    auto *exit = window->findChild<QAction *>("mnuM801LiN_Exit");
    ASSERT_NE(exit, nullptr);
    exit->trigger();
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(unload.count(), 2);
    // Hiding saves nothing. The settings file is written by Unload, which neither the close box
    // nor Exit has run here.
    EXPECT_FALSE(QFile::exists(tempPath(".frmM801LiNCommands_default.kxC")));
    // After the first activation SetPosition no longer moves the window, so y is still the 10 set
    // by the last move.
    window->SetPosition(1, 2);
    EXPECT_EQ(window->y(), 10);
}
