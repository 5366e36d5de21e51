// The red "not what its command uses" colour of both commanders' boxes, over
// every box that can show it: at a fresh start and after a restart, with the
// options' "Load settings at start up" ticked and unticked, for values the user
// committed and values typed without Enter. The windows start as the program
// starts them: the options dialog read from its own settings file, then the
// commander created and initialised, its settings file in the temporary folder.
#include "CommanderTestSupport.h"
#include "frmM801Commands.h"
#include "frmM801LiNCommands.h"
#include "frmOptions.h"
#include "kxControls.h"
#include "kxTestFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <memory>
#include <ostream>

using namespace kx::test;

namespace {

enum class Kind { Field, Answer, Address, OtpAddress, OtpData };

// What the user does to a box, and the colour that leaves.
struct Edit {
    Kind kind;
    const char *name;
    int index;
    const char *committed;  // typed with Enter (an answer: written by its command)
    const char *typed;      // typed without Enter
    bool typedRed;          // whether the typed text names another value than its command uses
};

// The boxes besides the fields, which each window's controls give.
const Edit kI2CBoxes[] = {
    {Kind::Address, "txtI2CAdr", -1, "3", "5", true},
    {Kind::OtpAddress, "txtOTPAdr", 138, "5", "3", false},  // the list follows every keystroke
    {Kind::OtpAddress, "txtOTPAdr", 144, "6", "G", true},   // no address: the list shows none
    {Kind::OtpData, "txtCmdData", 138, "5", "7", false},     // the command sends the text itself
    {Kind::OtpData, "txtCmdData", 144, "A", "7G", true},     // no byte: the command sends nothing
};
const Edit kLinBoxes[] = {
    {Kind::Address, "txtLiNAdr", -1, "7f", "5", true},
    {Kind::Address, "txtLiNAdrSec", 2, "10", "2", false},  // 2 is the entry 02 that the list holds
    {Kind::Address, "txtLiNAdrSec", 3, "33", "5", true},
    {Kind::Address, "txtLiNAdrSec", 4, "44", "5", true},
    {Kind::OtpAddress, "txtOTPAdr", 138, "5", "3", false},
    {Kind::OtpAddress, "txtOTPAdr", 144, "6", "G", true},
    {Kind::OtpData, "txtCmdData", 138, "5", "7", false},
    {Kind::OtpData, "txtCmdData", 144, "A", "7G", true},
};

struct Case {
    const char *commander;  // "I2C" or "LIN"
    bool loadAtStartUp;     // the options' "Load settings at start up"
    bool typed;             // typed without Enter, else committed
};
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.commander << (c.loadAtStartUp ? ", loading" : ", not loading") << (c.typed ? ", typed" : ", committed");
}

class CommanderColours : public KxTest, public CommanderAccess, public ::testing::WithParamInterface<Case> {
public:
    std::unique_ptr<kxgui::frmOptions> options;
    std::unique_ptr<kxgui::CommanderWindow> window;

    kxgui::CommanderWindow &win() const override { return *window; }
    bool lin() const { return QLatin1String(GetParam().commander) == QLatin1String("LIN"); }

    void TearDown() override {
        window.reset();
        kx::setHostForms({});
        options.reset();
    }

    // The user's choice in the options dialog, kept in its file as the program keeps it.
    void chooseOptions(bool loadAtStartUp) {
        kxgui::frmOptions dialog;
        dialog.Init();
        dialog.chkLoadSettings[0]->setChecked(loadAtStartUp);
        ASSERT_EQ(dialog.chkLoadSettings[0]->isChecked(), loadAtStartUp);
        dialog.Unload();
    }

    // A start of the program as far as the commander goes.
    void start() {
        window.reset();
        options = std::make_unique<kxgui::frmOptions>();
        options->Init();
        kx::setHostForms([this] { return QList<QWidget *>{options.get()}; });
        if (lin())
            window = std::make_unique<kxgui::frmM801LiNCommands>();
        else
            window = std::make_unique<kxgui::frmM801Commands>();
        window->Init(nullptr, nullptr, nullptr, nullptr);
        window->show();
        QApplication::processEvents();
    }

    void exitProgram() {
        window->Unload();
        window.reset();
        options->Unload();
        kx::setHostForms({});
        options.reset();
    }

    // Every box that can turn red: the fields and answer boxes of txtCmd, then
    // the others. A field's other value typed without Enter is not what its
    // command sends, but where the command sends the text itself (the second
    // to fourth motors' positions).
    QList<Edit> boxes() const {
        QList<Edit> out;
        for (QObject *o : kx::ctrlArray(window.get(), "txtCmd")) {
            const int i = kx::ctrlIndex(o);
            const bool sentAsTyped = bar(i) && fields().spec(i)->rule == kxgui::FieldRule::HalfPosition;
            out << Edit{bar(i) ? Kind::Field : Kind::Answer, "txtCmd", i, nullptr, nullptr, bar(i) && !sentAsTyped};
        }
        if (lin())
            out.append(QList<Edit>(std::begin(kLinBoxes), std::end(kLinBoxes)));
        else
            out.append(QList<Edit>(std::begin(kI2CBoxes), std::end(kI2CBoxes)));
        return out;
    }
    QLineEdit *box(const Edit &e) const { return ctl<QLineEdit>(e.name, e.index); }
    QComboBox *listOf(const Edit &e) const {
        if (e.kind == Kind::Address)
            return lin() ? ctl<QComboBox>(e.index < 0 ? "cmbLiNAdr" : "cmbLiNAdrSec", e.index)
                         : ctl<QComboBox>("cmbI2CAdr");
        if (e.kind == Kind::OtpAddress)
            return ctl<QComboBox>("cmbOTPAdr", e.index);
        return nullptr;
    }
    static std::string nameOf(const Edit &e) { return std::string(e.name) + "(" + std::to_string(e.index) + ")"; }

    // A field's text for a value other than the one its bar holds, within its range.
    QString otherValue(int index) const {
        const kxgui::FieldSpec *s = fields().spec(index);
        const int v = bar(index)->value();
        switch (s->rule) {
        case kxgui::FieldRule::Position:
            return QStringLiteral("1234");
        case kxgui::FieldRule::HalfPosition:
            return QString::number(2 * ((v + 0x123) % 0x8000), 16).toUpper();
        default:
            return QString::number((v + 1) % (bar(index)->maximum() + 1), 16).toUpper();
        }
    }

    // What the user leaves in every box open to typing: committed, or typed
    // without Enter. The boxes the chip leaves disabled keep their texts.
    QSet<QString> edited;
    void edit(const QList<Edit> &all, bool typed) {
        for (const Edit &e : all) {
            QLineEdit *b = box(e);
            ASSERT_TRUE(b) << nameOf(e);
            if (!b->isEnabled())
                continue;
            edited << QString::fromStdString(nameOf(e));
            if (e.kind == Kind::Answer) {
                if (typed) {
                    b->selectAll();
                    QTest::keyClicks(b, "12");
                } else {
                    b->setText(QStringLiteral("%1 01 02").arg(e.index % 256, 2, 16, QLatin1Char('0')).toUpper());
                }
                continue;
            }
            const QString text = e.kind == Kind::Field ? otherValue(e.index)
                                                       : QString::fromLatin1(typed ? e.typed : e.committed);
            if (typed) {
                b->selectAll();
                QTest::keyClicks(b, text);
            } else {
                typeEnter(b, text);
            }
        }
    }

    struct State {
        QString text, list;
        int bar = -1;
        bool red = false;
    };
    State stateOf(const Edit &e) const {
        State s;
        s.text = box(e)->text();
        if (QComboBox *l = listOf(e))
            s.list = l->currentText();
        if (e.kind == Kind::Field)
            s.bar = bar(e.index)->value();
        s.red = red(box(e));
        return s;
    }
    QMap<QString, State> states(const QList<Edit> &all) const {
        QMap<QString, State> out;
        for (const Edit &e : all)
            out.insert(QString::fromStdString(nameOf(e)), stateOf(e));
        return out;
    }

    // Each box shows what `want` holds (its text, list and bar); red only where `redWhere` says.
    void expectShown(const QList<Edit> &all, const QMap<QString, State> &want, const std::function<bool(const Edit &)> &redWhere,
                     const char *when) {
        for (const Edit &e : all) {
            SCOPED_TRACE(nameOf(e) + " " + when);
            const State now = stateOf(e);
            const State was = want.value(QString::fromStdString(nameOf(e)));
            EXPECT_EQ(now.text, was.text);
            EXPECT_EQ(now.list, was.list);
            EXPECT_EQ(now.bar, was.bar);
            EXPECT_EQ(now.red, redWhere(e));
        }
    }
};

} // namespace

// A box is red only while its text names another value than the one its
// command uses: never at a start, whether or not the settings were loaded;
// after a restart only where the user typed without Enter; and still so after
// the chip setup (run by a resize) fills the lists again.
TEST_P(CommanderColours, RedOnlyWhereTheTextIsNotWhatTheCommandUses) {
    const Case &c = GetParam();
    ASSERT_FALSE(QFile::exists(tempPath(lin() ? ".frmM801LiNCommands_default.kxC" : ".frmM801Commands_default.kxC")));
    ASSERT_NO_FATAL_FAILURE(chooseOptions(c.loadAtStartUp));
    const auto black = [](const Edit &) { return false; };
    const auto leftRed = [this, &c](const Edit &e) {
        return c.typed && e.typedRed && edited.contains(QString::fromStdString(nameOf(e)));
    };

    // Fresh start: no settings file.
    start();
    const QList<Edit> all = boxes();
    const QMap<QString, State> defaults = states(all);
    expectShown(all, defaults, black, "at a fresh start");
    ASSERT_NO_FATAL_FAILURE(edit(all, c.typed));
    ASSERT_GT(edited.size(), lin() ? 40 : 25);
    const QMap<QString, State> left = states(all);
    expectShown(all, left, leftRed, "as the user left them");
    exitProgram();

    // Restart: the settings come back only with the option ticked.
    start();
    const QMap<QString, State> &shown = c.loadAtStartUp ? left : defaults;
    const auto redNow = c.loadAtStartUp ? std::function<bool(const Edit &)>(leftRed) : black;
    expectShown(all, shown, redNow, "after a restart");
    window->resize(window->width() + 40, window->height() + 40);
    QApplication::processEvents();
    expectShown(all, shown, redNow, "after the chip setup");
    EXPECT_TRUE(prompter.asked().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothCommanders, CommanderColours,
                         ::testing::Values(Case{"I2C", true, false}, Case{"I2C", true, true}, Case{"I2C", false, false},
                                           Case{"I2C", false, true}, Case{"LIN", true, false}, Case{"LIN", true, true},
                                           Case{"LIN", false, false}, Case{"LIN", false, true}),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             return std::string(i.param.commander) + (i.param.loadAtStartUp ? "_Loading" : "_NotLoading") +
                                    (i.param.typed ? "_Typed" : "_Committed");
                         });
