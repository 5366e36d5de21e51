// The Tools items of the main window: the translator and the hex converter as
// single windows inside the frame.
#include "MainWindowTestSupport.h"
#include "frm5180xHexConverter.h"
#include "frm5180xTranslator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kx::test {

using MainToolsTest = MainWindowTest;

TEST_F(MainToolsTest, TranslatorItemOpensOneWindowInTheFrame) {
    start();
    EXPECT_EQ(item("mnuTools_5180xTranslator")->text(), u"ZEPH-5180x &Translator");
    choose("mnuTools_5180xTranslator");
    // A QPointer becomes null by itself when its object is deleted, which the checks after the
    // close depend on.
    QPointer<kxgui::frm5180xTranslator> translator = main->Translator();
    ASSERT_TRUE(translator);
    auto *sub = qobject_cast<QMdiSubWindow *>(translator->parentWidget());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->mdiArea(), main->mdiArea());
    EXPECT_TRUE(sub->isVisible());
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), sub);
    EXPECT_EQ(translator->box(kxgui::TranslatorRows::Irun)->currentText(), u"59");
    EXPECT_EQ(kxgui::utiLib().GetFormByName(QStringLiteral("frm5180xTranslator")), translator.data());

    // Chosen again: the same window, placed again.
    const QPoint placed = sub->pos();
    // The shift of (40, 30) makes the two positions differ, so the check below holds only if the
    // menu item put the window back.
    sub->move(placed + QPoint(40, 30));
    choose("mnuTools_5180xTranslator");
    EXPECT_EQ(main->Translator(), translator.data());
    EXPECT_EQ(sub->pos(), placed);
    int translators = 0;
    // Counted by widget type over the whole area, because a second translator lying under the
    // first would not show in Translator().
    for (QMdiSubWindow *w : main->mdiArea()->subWindowList())
        translators += qobject_cast<kxgui::frm5180xTranslator *>(w->widget()) ? 1 : 0;
    EXPECT_EQ(translators, 1);

    // Closed: gone; the next opening loads it afresh.
    auto *shaft = translator->box(kxgui::TranslatorRows::ShaftHex);
    shaft->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    emit shaft->activated(1);
    sub->close();
    flushDeletes();
    EXPECT_FALSE(translator);
    EXPECT_FALSE(main->Translator());
    choose("mnuTools_5180xTranslator");
    ASSERT_TRUE(main->Translator());
    // Index 1 was chosen before the close; 0x00 here shows that the choice did not outlive the
    // window.
    EXPECT_EQ(main->Translator()->box(kxgui::TranslatorRows::ShaftHex)->currentText(), u"0x00");
}

TEST_F(MainToolsTest, HexConverterItemStaysDisabledButItsHandlerOpensTheWindow) {
    start();
    QAction *hexItem = item("mnuTools_5180xHexConverter");
    ASSERT_TRUE(hexItem);
    EXPECT_EQ(hexItem->text(), u"ZEPH-5180x &Hex Converter");
    EXPECT_FALSE(hexItem->isEnabled());
    // Qt ignores trigger() on a disabled action, so the handler does not run and no window
    // appears.
    hexItem->trigger();
    EXPECT_FALSE(main->HexConverter());

    main->mnuTools_5180xHexConverter_Click();
    kxgui::frm5180xHexConverter *converter = main->HexConverter();
    ASSERT_TRUE(converter);
    // A QMdiArea keeps its subwindows under its viewport, so the path from the converter is
    // subwindow first, then viewport.
    EXPECT_EQ(converter->parentWidget()->parentWidget(), main->mdiArea()->viewport());
    converter->Init();
    converter->ConvertGetFullStatus(QStringLiteral("00 C5 52 31 02 00 00 00 00"),
                                    QStringLiteral("00 00 01 00 00 00 00 00 00"));
    // The one nonzero byte of the second answer is 01 and counts as a high byte: 1 * 256 = 256.
    EXPECT_EQ(converter->findChild<QLineEdit *>(QStringLiteral("txtActPos"))->text(), u"256");
    main->mnuTools_5180xHexConverter_Click();
    EXPECT_EQ(main->HexConverter(), converter);
}

} // namespace kx::test
