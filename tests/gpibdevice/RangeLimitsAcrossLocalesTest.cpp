// A device's ranges as a user in a comma locale meets them: the range editor
// opened through the panel's Ranges menu and closed again, limits typed with a
// decimal comma, and the device file that is saved afterwards.
#include "DeviceTestSupport.h"
#include "kxLocales.h"
#include "kxTestFiles.h"

#include "clsRange.h"
#include "colRanges.h"
#include "core/runtime/UtiLib.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace kx;
using namespace kx::test;

namespace {

struct RangeLimitsAcrossLocalesTest : DeviceTest {
    // Clicks the panel's Ranges menu open and one of its entries, as a user does.
    void chooseFromRangesMenu(clsDevice *d, int entry) {
        auto *bar = d->Form()->findChild<QMenuBar *>(QStringLiteral("menuBar"));
        auto *title = ctl<QAction>(d, "mnuRange");
        ASSERT_TRUE(bar && title && title->menu());
        QMenu *menu = title->menu();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QAction *item = ctl<QAction>(d, "mnuRanges", entry);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    }
    QString save(const QString &name) {
        const QString path = tempPath(name);
        rack.SaveDevices(path);
        return path;
    }
    void showRack() {
        QWidget *window = rack.Container()->window();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    static QByteArray withoutStamp(const QByteArray &file) { return file.mid(file.indexOf("\r\n")); }
};

} // namespace

// Ranges that a host or a device file gave numbers or number texts, each
// opened in the editor and closed again without a change: no range reports a
// change, and the device file saved afterwards is the one saved before.
TEST_F(RangeLimitsAcrossLocalesTest, TheEditorOpenedAndClosedChangesNothing) {
    int files = 0;
    for (const QLocale &locale : numberLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        const UserLocale set(locale);
        while (rack.Count() > 0)
            rack.Remove(1);
        endDeferred();
        clsDevice *d = add("V1");
        ASSERT_NO_FATAL_FAILURE(showRack());
        colRanges *ranges = d->Ranges();
        ranges->Add("1", "Too high", rangeseverity_RegisterAndAbortSweep, 1234.5, 2500000.0, false);
        ranges->Add("2", "Small", rangeseverity_RegisterAndContinue, -0.0045f, 1.5e-7, true);
        ranges->AddList("3:Loaded, 1, [4k7..2.5E6], False, ");
        ranges->AddList("4:Old file, 0, [1,5..12], False, ");
        const QString listed = ranges->ListRanges().toString();
        EXPECT_TRUE(listed.contains("[1234.5..2500000]")) << listed.toStdString();
        EXPECT_TRUE(listed.contains("[1.5..12]")) << listed.toStdString();
        const QString before = save(QStringLiteral("before%1.kxD").arg(++files));
        int changes = 0;
        QObject::connect(ranges, &colRanges::RangeChanged, &rack, [&changes] { ++changes; });

        for (int i = 1; i <= 4; ++i) {
            SCOPED_TRACE(i);
            ASSERT_NO_FATAL_FAILURE(chooseFromRangesMenu(d, i));
            ASSERT_FALSE(ctl<QGroupBox>(d, "frRanges")->isHidden());
            // Closed by "Hide", or by the next range chosen.
            if (i % 2 == 0) {
                ASSERT_NO_FATAL_FAILURE(chooseFromRangesMenu(d, 0));
            }
        }
        ASSERT_NO_FATAL_FAILURE(chooseFromRangesMenu(d, 0));
        EXPECT_TRUE(ctl<QGroupBox>(d, "frRanges")->isHidden());
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(ranges->ListRanges().toString(), listed);
        const QString after = save(QStringLiteral("after%1.kxD").arg(files));
        EXPECT_EQ(withoutStamp(fileBytes(after)), withoutStamp(fileBytes(before)));
        EXPECT_EQ(changes, 0);
    }
}

// Limits typed as the user's locale writes numbers: the range list, and so
// the device file, holds them with ".", and they come back from the file as
// the same limits.
TEST_F(RangeLimitsAcrossLocalesTest, TypedLimitsAreListedWithAPoint) {
    const struct {
        const char *low, *high;
        const char *listed;
        float lowValue, highValue;
    } cases[] = {
        {"1234,5", "2500000", "[1234.5..2500000]", 1234.5f, 2500000.0f},
        {"-0,0045", "4,7k", "[-0.0045..4.7k]", -0.0045f, 4700.0f},
        {"1,5E-7", "2.5", "[1.5E-7..2.5]", 1.5e-7f, 2.5f},
        {"10m", "1.5", "[10m..1.5]", 0.01f, 1.5f},
    };
    int files = 0;
    for (const QLocale &locale : numberLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        const UserLocale set(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(c.low);
            while (rack.Count() > 0)
                rack.Remove(1);
            endDeferred();
            clsDevice *d = add("V1");
            ASSERT_NO_FATAL_FAILURE(showRack());
            ASSERT_NO_FATAL_FAILURE(chooseFromRangesMenu(d, 1));
            for (const auto &[box, text] : {std::pair{"txtRangeLowLimit", c.low}, std::pair{"txtRangeHighLimit", c.high}}) {
                auto *line = ctl<QLineEdit>(d, box);
                QTest::mouseClick(line, Qt::LeftButton);
                line->selectAll();
                QTest::keyClicks(line, QString::fromLatin1(text));
            }
            ASSERT_NO_FATAL_FAILURE(chooseFromRangesMenu(d, 0));
            const QString listed = d->Ranges()->ListRanges().toString();
            EXPECT_EQ(listed, QStringLiteral("1:1st impact, 0, %1, False, \r\n").arg(QLatin1String(c.listed)));

            const QString path = save(QStringLiteral("typed%1.kxD").arg(++files));
            EXPECT_TRUE(fileBytes(path).contains(c.listed)) << fileBytes(path).toStdString();
            while (rack.Count() > 0)
                rack.Remove(1);
            endDeferred();
            rack.LoadDevices(path);
            ASSERT_EQ(rack.Count(), 1);
            const clsRange *r = rack.Item("V1")->Ranges()->Item(QStringLiteral("1"));
            EXPECT_EQ(UtiLib::XValEng(UtiLib::XToCInvariant(r->RangeLowLimit())), c.lowValue);
            EXPECT_EQ(UtiLib::XValEng(UtiLib::XToCInvariant(r->RangeHighLimit())), c.highValue);
            EXPECT_EQ(rack.Item("V1")->Ranges()->ListRanges().toString(), listed);
        }
    }
}
