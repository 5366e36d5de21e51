// Every form of the table, in each of its modes, at the default application
// font and at a 12-point one: no visible control is smaller than its minimum
// size hint or reaches outside its parent's contents, also after the window
// was resized below its laid-out size.
#include "FormTable.h"
#include "kxTestFixture.h"

#include "core/services/kxGlobals.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

namespace {

using namespace kx::forms;

struct FontCase {
    const char *name;
    int pointSize;  // 0: the default font
};

class NoClippingTest : public kx::test::KxTest {
protected:
    QFont defaultFont = QApplication::font();

    void SetUp() override { kxGlobals::SetAppPath(tempDir.path()); }
    void TearDown() override {
        QApplication::setFont(defaultFont);
        processEvents();
    }
    void useFont(int pointSize) {
        QFont f = defaultFont;
        if (pointSize > 0)
            f.setPointSize(pointSize);
        QApplication::setFont(f);
    }
    // Opens every row in every mode and lists what is clipped, as opened and
    // after a resize below the laid-out size.
    QStringList clippedInTable() {
        QStringList out;
        for (const FormRow &row : formTable()) {
            for (const QString &mode : modesOf(row)) {
                OpenedForm form = row.open(mode);
                showSettled(form.window);
                for (const QString &c : clippedControls(form.window))
                    out << caseName(row, mode) + QStringLiteral(": ") + c;
                form.window->resize(10, 10);
                showSettled(form.window);
                for (const QString &c : clippedControls(form.window))
                    out << caseName(row, mode) + QStringLiteral(" made small: ") + c;
                form.keep.reset();
                processEvents();
            }
        }
        return out;
    }
};

TEST_F(NoClippingTest, TableHoldsTheLibraryForms) {
    QStringList names;
    for (const FormRow &row : formTable())
        names << row.name;
    for (const char *form : {"frmAbout", "frmCOMPort", "frmDisplay", "frmFind", "frmI2C", "frmLIN", "frmLPT",
                             "frmOptions", "frmSelector", "frmSetRizIra", "frmWinQuillCC"})
        EXPECT_TRUE(names.contains(QLatin1String(form))) << form;
}

// A second window of a form beside the first is laid out like the first.
TEST_F(NoClippingTest, FormOpenedTwice) {
    for (const FormRow &row : formTable()) {
        const QString mode = modesOf(row).constLast();
        OpenedForm first = row.open(mode);
        OpenedForm second = row.open(mode);
        showSettled(first.window);
        showSettled(second.window);
        EXPECT_EQ(clippedControls(first.window), QStringList()) << caseName(row, mode).toStdString();
        EXPECT_EQ(clippedControls(second.window), QStringList()) << caseName(row, mode).toStdString();
        EXPECT_EQ(first.window->size(), second.window->size()) << caseName(row, mode).toStdString();
        second.keep.reset();
        first.keep.reset();
        processEvents();
    }
}

class NoClippingAtFont : public NoClippingTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(NoClippingAtFont, NoControlIsClipped) {
    useFont(GetParam().pointSize);
    const QStringList clipped = clippedInTable();
    EXPECT_TRUE(clipped.isEmpty()) << clipped.size() << " clipped:\n" << clipped.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fonts, NoClippingAtFont,
                         ::testing::Values(FontCase{"Default", 0}, FontCase{"Point12", 12}),
                         [](const auto &info) { return std::string(info.param.name); });

// A tiny and a huge application font are bad input, not a reason to clip.
INSTANTIATE_TEST_SUITE_P(ExtremeFonts, NoClippingAtFont,
                         ::testing::Values(FontCase{"Point5", 5}, FontCase{"Point28", 28}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
