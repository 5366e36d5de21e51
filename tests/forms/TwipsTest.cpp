// The twips service at several application fonts: conversions both ways,
// placing and growing, and the facades' positions in twips.
#include "kxTestFixture.h"

#include "clsCOMport.h"
#include "clsI2C.h"
#include "clsLIN.h"
#include "core/services/kxGlobals.h"
#include "kxMdiPanel.h"
#include "kxTwips.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <functional>

namespace {

class TwipsTest : public kx::test::KxTest, public ::testing::WithParamInterface<int> {
protected:
    QFont defaultFont = QApplication::font();
    void SetUp() override {
        kxGlobals::SetAppPath(tempDir.path());
        QFont f = defaultFont;
        if (GetParam() > 0)
            f.setPointSize(GetParam());
        QApplication::setFont(f);
    }
    void TearDown() override { QApplication::setFont(defaultFont); }
};

TEST_P(TwipsTest, ConversionsBothWaysWithoutAJump) {
    const double s = kx::twipsScale();
    ASSERT_GE(s, 1.0);
    for (int t : {0, 1, 7, 8, 15, 255, 1000, 1445, 6405, 32767}) {
        EXPECT_EQ(kx::twipsToPixels(-t), -kx::twipsToPixels(t)) << t;
        // There and back is off by at most half a pixel's twips.
        EXPECT_LE(std::abs(kx::pixelsToTwips(kx::twipsToPixels(t)) - t), int(15 / s / 2) + 1) << t;
    }
    // A position read and written back is the same pixel, also below 0.
    for (int p = -3000; p <= 3000; ++p)
        ASSERT_EQ(kx::twipsToPixels(kx::pixelsToTwips(p)), p) << p;
    int last = kx::twipsToPixels(-5000);
    for (int t = -4999; t <= 5000; ++t) {
        const int now = kx::twipsToPixels(t);
        ASSERT_GE(now, last) << t;
        ASSERT_LE(now - last, 1) << t;
        last = now;
    }
    // Controls that meet in twips meet on screen.
    EXPECT_EQ(kx::twipsRect(0, 0, 1215, 255).right() + 1, kx::twipsRect(1215, 0, 1395, 255).left());
    EXPECT_EQ(kx::twipsSize(1445, 6405), QSize(kx::twipsToPixels(1445), kx::twipsToPixels(6405)));
}

TEST_P(TwipsTest, PlacedControlsKeepRoomForTheirTextAndFramesGrow) {
    QGroupBox frame(QStringLiteral("Frame"));
    kx::setGeometryTwips(&frame, 0, 0, 1500, 900);
    auto *button = new QPushButton(QStringLiteral("Data transfer"), &frame);
    kx::setGeometryTwips(button, 120, 240, 150, 150);
    EXPECT_EQ(button->pos(), kx::twipsRect(120, 240, 150, 150).topLeft());
    EXPECT_GE(button->width(), button->minimumSizeHint().width());
    EXPECT_GE(button->height(), button->minimumSizeHint().height());
    auto *label = new QLabel(QStringLiteral("H"), &frame);
    kx::setGeometryTwips(label, 600, 240, 600, 300);
    EXPECT_EQ(label->geometry(), kx::twipsRect(600, 240, 600, 300)) << "a roomy place is kept as laid out";

    // A child beyond the frame's edge: the frame grows with it, by the margin.
    auto *far = new QLabel(QStringLiteral("far"), &frame);
    kx::setGeometryTwips(far, 1200, 600, 900, 600);
    const QSize grown = kx::growToChildren(&frame, 60);
    EXPECT_EQ(grown, frame.size());
    EXPECT_TRUE(frame.contentsRect().contains(far->geometry()));
    EXPECT_EQ(frame.width(), far->geometry().right() + 1 + kx::twipsToPixels(60) + frame.contentsMargins().right());
    // Never shrinks.
    delete far;
    EXPECT_EQ(kx::growToChildren(&frame, 60), grown);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TwipsTest, ::testing::Values(0, 5, 12, 28),
                         [](const auto &info) { return "Point" + std::to_string(info.param); });

class TwipsScaleTest : public kx::test::KxTest {};

TEST_F(TwipsScaleTest, GrowsWithTheFontAndNeverFallsBelowOne) {
    const QFont base = QApplication::font();
    const auto scaleAt = [&](int points) {
        QFont f = base;
        f.setPointSize(points);
        QApplication::setFont(f);
        return kx::twipsScale();
    };
    EXPECT_EQ(scaleAt(3), 1.0);
    double last = 1.0;
    for (int points : {8, 9, 12, 16, 28}) {
        const double s = scaleAt(points);
        EXPECT_GE(s, last) << points;
        last = s;
    }
    EXPECT_GT(scaleAt(12), scaleAt(8));
    QApplication::setFont(base);
}

// The scale is kept between calls: any change of the application font that
// widens its letters, not only of its size, gives a new one, and the old font
// back gives the old scale.
TEST_F(TwipsScaleTest, FollowsEveryChangeOfTheApplicationFont) {
    const QFont base = QApplication::font();
    const double baseScale = kx::twipsScale();
    const struct {
        const char *change;
        std::function<void(QFont &)> apply;
    } wider[] = {
        {"letter spacing", [](QFont &f) { f.setLetterSpacing(QFont::AbsoluteSpacing, 12); }},
        {"word spacing and letter spacing", [](QFont &f) {
             f.setWordSpacing(4);
             f.setLetterSpacing(QFont::PercentageSpacing, 400);
         }},
        {"pixel size", [](QFont &f) { f.setPixelSize(40); }},
    };
    for (const auto &c : wider) {
        QFont f = base;
        c.apply(f);
        QApplication::setFont(f);
        EXPECT_GT(kx::twipsScale(), baseScale) << c.change;
        QApplication::setFont(base);
        EXPECT_EQ(kx::twipsScale(), baseScale) << c.change;
    }
}

// The facades take and report twips: a top read and written back is the same
// place, and a negative top works like any other.
TEST_F(TwipsScaleTest, FacadesReportAndTakeTwips) {
    kxGlobals::SetAppPath(tempDir.path());
    clsLIN lin;
    lin.Init(nullptr, false);
    clsI2C i2c;
    i2c.Init();
    clsCOMport com;
    com.Init(comPort_COM1, nullptr);
    auto *comPanel = qobject_cast<QWidget *>(com.GetCtrl(QStringLiteral("cmbPort")).value<QObject *>()->parent());
    ASSERT_NE(comPanel, nullptr);
    struct Facade {
        const char *name;
        QWidget *panel;
        std::function<int()> top, h, w;
        std::function<void(int)> setTop;
    };
    const Facade facades[] = {
        {"clsLIN", lin.F(), [&] { return lin.Top(); }, [&] { return lin.H(); }, [&] { return lin.W(); },
         [&](int t) { lin.setTop(t); }},
        {"clsI2C", i2c.F(), [&] { return i2c.Top(); }, [&] { return i2c.H(); }, [&] { return i2c.W(); },
         [&](int t) { i2c.setTop(t); }},
        {"clsCOMport", comPanel, [&] { return int(com.Top()); }, [&] { return int(com.H()); },
         [&] { return int(com.W()); }, [&](int t) { com.setTop(qint16(t)); }},
    };
    for (const Facade &f : facades) {
        f.setTop(-1000);
        EXPECT_EQ(f.panel->y(), kx::twipsToPixels(-1000)) << f.name;
        const int read = f.top();
        f.setTop(read);
        EXPECT_EQ(f.top(), read) << f.name;
        EXPECT_EQ(f.panel->y(), kx::twipsToPixels(-1000)) << f.name;
        f.setTop(1500);
        EXPECT_EQ(f.panel->y(), kx::twipsToPixels(1500)) << f.name;
        EXPECT_EQ(f.h(), kx::pixelsToTwips(f.panel->height())) << f.name;
        EXPECT_EQ(f.w(), kx::pixelsToTwips(f.panel->width())) << f.name;
    }
    i2c.SetPosition(QStringLiteral("750.4"), 1500);
    EXPECT_EQ(i2c.F()->pos(), QPoint(kx::twipsToPixels(1500), kx::twipsToPixels(750)));
}

// Inside an MDI frame the panel's sub-window is what moves and what is measured.
TEST_F(TwipsScaleTest, DockedPanelsMoveTheirSubWindow) {
    kxGlobals::SetAppPath(tempDir.path());
    QMdiArea frame;
    frame.resize(1200, 900);
    frame.show();
    clsLIN lin;
    lin.Init(&frame, false);
    lin.Show();
    auto *sub = qobject_cast<QMdiSubWindow *>(kx::panelWindow(lin.F()));
    ASSERT_NE(sub, nullptr);
    lin.setTop(1500);
    EXPECT_EQ(sub->y(), kx::twipsToPixels(1500));
    EXPECT_EQ(lin.Top(), kx::pixelsToTwips(sub->y()));
    EXPECT_EQ(lin.H(), kx::pixelsToTwips(sub->height()));
    EXPECT_EQ(lin.W(), kx::pixelsToTwips(sub->width()));
}

} // namespace
