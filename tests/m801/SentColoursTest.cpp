// The colour of every box of both commanders that can turn red, against what
// its commands send: a box is red exactly while its text is not what went out.
// The boxes are the window's own (every box the user can type into that a text
// of no hex number turns red), the commands every button the user can press
// there, and a command reads a box where a value committed in the box changes
// what the command sends. For each box, values are typed without Enter (the
// committed value in another spelling, two other values it takes, the first
// beyond its range, one far beyond, a text of no hex number), each command that
// reads it is pressed, and what went out is compared with what the same command
// sends once the text is committed with Enter: the text went out when both are
// the same and something went. A text that Enter does not keep as typed (it is
// refused, masked or wrapped) is one no command sends. The frames are those the
// simulated chip saw on the I2C bus and those the LIN master handed to the
// simulated interface box; every command style and chip where it matters.
#include "CommanderRig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QTest>
#include <ostream>

using namespace kx::test;

namespace {

struct Context {
    const char *commander;  // "I2C" or "LIN"
    const char *chip;       // its option button
    int style;              // the LIN command style (optCmdStyle); -1: none
    bool ids;               // LIN: every ROM pointer has an identifier, for every address
    bool n1a;
};

void PrintTo(const Context &c, std::ostream *os) {
    *os << c.commander << " " << c.chip << " style " << c.style << (c.ids ? " ids" : " no ids")
        << (c.n1a ? " N1A" : "");
}

const Context kContexts[] = {
    {"I2C", "optZEPH51804", -1, false, false},
    {"I2C", "optZEPH51804", -1, false, true},
    {"LIN", "optZEPH51807", 2, true, false},
    {"LIN", "optZEPH51807", 0, true, false},
    {"LIN", "optZEPH51807", 1, true, false},
    {"LIN", "optZEPH51807", 0, false, false},  // SetPosition falls back to the 3Ch request
    {"LIN", "optZEPH51807", 1, false, false},
    {"LIN", "optZEPH51803", 2, true, false},
    {"LIN", "optZEPH51801", 2, true, true},
};

// A text's number as the boxes show numbers: hex digits only.
bool numberOf(const QString &text, qint64 *n) {
    const QString t = text.trimmed();
    bool ok = !t.isEmpty() && t.size() <= 8;
    for (QChar c : t)
        ok = ok && QStringLiteral("0123456789ABCDEFabcdef").contains(c);
    if (ok)
        *n = t.toLongLong(nullptr, 16);
    return ok;
}

QString hexText(qint64 n) { return QString::number(n, 16).toUpper(); }

class SentColours : public CommanderRigTest, public ::testing::WithParamInterface<Context> {
public:
    void SetUp() override {
        const Context &c = GetParam();
        start(QLatin1String(c.commander) == QLatin1String("LIN") ? Commander::LIN : Commander::I2C);
        click(radio(c.chip));
        if (n1a()->isChecked() != c.n1a)
            click(n1a());
        if (c.style >= 0)
            click(radio("optCmdStyle", c.style));
        setIds();
    }

    void setIds() {
        if (!isLin())
            return;
        kxgui::colM801AssignedIds &ids = linWindow().assignedIds();
        while (ids.Count() > 0)
            ids.Remove(1);
        if (!GetParam().ids)
            return;
        // Broadcast entries serve every address.
        for (int rom = 0; rom <= 9; ++rom)
            ids.Add(0x10 + rom, 0, 1, kxgui::m801lin::RomPtrToCmd(rom).value_or(0), rom, QStringLiteral("table"));
    }

    // ---- Commands ------------------------------------------------------------------
    // Every command button the user can press. The step buttons are none: they
    // write the stepped position into its box and commit it, as Enter does,
    // before any SetPosition.
    QList<QAbstractButton *> commands() const {
        static const QSet<int> steps{1139, 2139, 3139, 4139};
        QList<QAbstractButton *> out;
        for (QObject *o : kx::ctrlArray(window.get(), isLin() ? "cmdM80x" : "cmdM801")) {
            auto *b = qobject_cast<QAbstractButton *>(o);
            if (b && b->isVisibleTo(window.get()) && b->isEnabled() && !steps.contains(kx::ctrlIndex(b)))
                out << b;
        }
        return out;
    }
    QStringList wentOut(QAbstractButton *b) {
        const QStringList out = press(b);
        if (isLin() && kx::ctrlIndex(b) == 145)
            setIds();  // AssignId's identifiers would change what the next commands send
        return out;
    }
    static QString nameOf(const QAbstractButton *b) { return QStringLiteral("%1 (%2)").arg(b->text()).arg(kx::ctrlIndex(b)); }

    // ---- Boxes ----------------------------------------------------------------------
    struct Box {
        QLineEdit *box = nullptr;
        QComboBox *list = nullptr;  // the list beside it, or none
        QString name;
        qint64 max = 0;  // the greatest value it offers
        // As committed before each case.
        QString text, listText;
        int bar = -1;
    };
    // Every box the user can type into that turns red: a text that is no hex
    // number is what no command sends. A list's edit line takes no colour; its box does.
    QList<Box> colouredBoxes() {
        QList<Box> out;
        for (QLineEdit *e : window->findChildren<QLineEdit *>()) {
            if (qobject_cast<QComboBox *>(e->parentWidget()) || !e->isVisibleTo(window.get()) || !e->isEnabled() ||
                e->isReadOnly())
                continue;
            const QString kept = e->text();
            typeWithoutEnter(e, QStringLiteral("ZZ"));
            const bool turnsRed = red(e);
            e->setText(kept);
            if (!turnsRed)
                continue;
            Box b;
            b.box = e;
            const int index = kx::ctrlIndex(e);
            b.name = index >= 0 ? QStringLiteral("%1(%2)").arg(e->objectName()).arg(index) : e->objectName();
            b.list = ctl<QComboBox>(("cmb" + e->objectName().mid(3)).toLatin1().constData(), index);
            if (const kxgui::FieldSpec *s = e->objectName() == "txtCmd" ? fields().spec(index) : nullptr) {
                const bool whole = s->rule == kxgui::FieldRule::Position || s->rule == kxgui::FieldRule::HalfPosition;
                b.max = whole ? 0xFFFF : bar(index)->maximum();
            } else {
                b.max = b.list ? b.list->count() - 1 : 0xFF;
            }
            out << b;
        }
        return out;
    }
    QScrollBar *barOf(const Box &b) const { return b.box->objectName() == "txtCmd" ? bar(kx::ctrlIndex(b.box)) : nullptr; }
    void snapshot(Box &b) const {
        b.text = b.box->text();
        b.listText = b.list ? b.list->currentText() : QString();
        b.bar = barOf(b) ? barOf(b)->value() : -1;
    }
    // Whether the box shows its committed state again, black. Enter pads a
    // field's text or not, as its bar changes or not: the number counts.
    ::testing::AssertionResult asCommitted(const Box &b) const {
        const QString list = b.list ? b.list->currentText() : QString();
        const int barValue = barOf(b) ? barOf(b)->value() : -1;
        qint64 now = 0, then = 0;
        const bool sameText =
            b.box->text() == b.text || (numberOf(b.box->text(), &now) && numberOf(b.text, &then) && now == then);
        if (sameText && list == b.listText && barValue == b.bar && !red(b.box))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << b.name.toStdString() << " shows \"" << b.box->text().toStdString()
                                             << "\", list \"" << list.toStdString() << "\", bar " << barValue
                                             << (red(b.box) ? ", red" : "") << "; committed: \"" << b.text.toStdString()
                                             << "\", \"" << b.listText.toStdString() << "\", " << b.bar;
    }
    // Commits text with Enter; true when no box was shown and the box still names its number.
    bool commit(const Box &b, const QString &text) {
        const qsizetype boxes = prompter.asked().size();
        typeEnter(b.box, text);
        qint64 typed = 0, shown = 0;
        return prompter.asked().size() == boxes && numberOf(text, &typed) && numberOf(b.box->text(), &shown) &&
               typed == shown;
    }
    void restore(const Box &b) {
        if (b.list && b.list->isEditable() && b.list->currentText() != b.listText)
            typeWithoutEnter(b.list->lineEdit(), b.listText);
        typeEnter(b.box, b.text);
    }

    // What the user types without Enter.
    struct Typed {
        QString text;
        const char *what;
    };
    static QList<Typed> typedValues(const Box &b) {
        qint64 base = 0;
        numberOf(b.text, &base);
        QString spelled = b.text.toLower();
        while (spelled.size() > 1 && spelled.startsWith('0'))
            spelled.remove(0, 1);
        if (spelled == b.text)
            spelled.prepend('0');
        return {{spelled, "the committed value in another spelling"},
                {hexText(base == b.max ? base - 1 : b.max), "another value, its greatest or the one below"},
                {hexText(base == 0 ? 1 : base - 1), "another value, next to the committed one"},
                {hexText(b.max + 1), "the first beyond its range"},
                {QStringLiteral("1FFFF"), "far beyond its range"},
                {QStringLiteral("G5"), "no hex number"}};
    }
    // The same typed into the list beside the box, which shows decimal numbers.
    static QList<Typed> listValues(const Box &b) {
        const qint64 base = b.listText.toLongLong();
        return {{QLatin1Char('0') + b.listText, "the committed value in another spelling"},
                {QString::number(base == b.max ? base - 1 : b.max), "another value"},
                {QString::number(b.max + 1), "the first beyond its range"},
                {QStringLiteral("G5"), "no number"}};
    }

    QStringList faults;
    void fault(const Box &b, const Typed &t, const QString &where, const QString &what) {
        faults << QStringLiteral("%1: \"%2\" (%3) typed %4: %5").arg(b.name, t.text, QLatin1String(t.what), where, what);
    }

    // The colour against what went out, for one text in the box (or in its list).
    // sentAsTyped[c]: whether command c sent what the text names.
    void expectColour(const Box &b, const Typed &t, const QString &where, bool isRed,
                      const QMap<QAbstractButton *, bool> &sentAsTyped) {
        QStringList sending, refusing;
        for (auto it = sentAsTyped.cbegin(); it != sentAsTyped.cend(); ++it)
            (it.value() ? sending : refusing) << nameOf(it.key());
        if (!sending.isEmpty() && !refusing.isEmpty())
            fault(b, t, where, QStringLiteral("%1 send it, %2 do not").arg(sending.join(", "), refusing.join(", ")));
        else if (isRed && !sending.isEmpty())
            fault(b, t, where, QStringLiteral("red, yet %1 sent it").arg(sending.join(", ")));
        else if (!isRed && !refusing.isEmpty())
            fault(b, t, where, QStringLiteral("black, yet %1 did not send it").arg(refusing.join(", ")));
    }
};

} // namespace

TEST_P(SentColours, RedExactlyWhenTheTextIsNotWhatWentOut) {
    const QList<QAbstractButton *> all = commands();
    QList<Box> boxes = colouredBoxes();
    ASSERT_GE(boxes.size(), isLin() ? 25 : 20);
    // Each box committed as it stands: the state every case starts from.
    for (Box &b : boxes) {
        typeEnter(b.box, b.box->text());
        snapshot(b);
    }
    for (const Box &b : boxes)
        ASSERT_TRUE(asCommitted(b));
    QMap<QAbstractButton *, QStringList> committed;
    for (QAbstractButton *c : all)
        committed.insert(c, wentOut(c));

    int checked = 0;
    for (const Box &b : boxes) {
        SCOPED_TRACE(b.name.toStdString());
        win().logModel().setLines({});
        prompter.clear();
        const QList<Typed> values = typedValues(b);

        // With Enter: whether the box keeps the text, its colour then, and
        // what each command sends. The commands that send something else for
        // one of the other values read the box.
        struct Committed {
            bool kept = false;
            bool red = false;
            QMap<QAbstractButton *, QStringList> sent;
        };
        QList<Committed> withEnter(values.size());
        auto enter = [&](int v, const QList<QAbstractButton *> &commands) {
            Committed &e = withEnter[v];
            e.kept = commit(b, values[v].text);
            e.red = red(b.box);
            if (e.kept)
                for (QAbstractButton *c : commands)
                    e.sent.insert(c, wentOut(c));
            restore(b);
        };
        QList<QAbstractButton *> readers;
        for (int v : {1, 2}) {
            enter(v, all);
            for (QAbstractButton *c : all)
                if (withEnter[v].kept && withEnter[v].sent[c] != committed[c] && !readers.contains(c))
                    readers << c;
        }
        ASSERT_TRUE(asCommitted(b));
        if (readers.isEmpty()) {
            // Without identifiers the commands that need one send nothing at all.
            if (!isLin() || GetParam().ids)
                faults << QStringLiteral("%1: no command reads it").arg(b.name);
            continue;
        }
        for (int v = 0; v < values.size(); ++v) {
            if (v != 1 && v != 2)
                enter(v, readers);
            const Committed &e = withEnter[v];
            // Committed, the text is red exactly when its commands refuse it.
            if (e.kept) {
                QMap<QAbstractButton *, bool> sent;
                for (QAbstractButton *c : std::as_const(readers))
                    sent.insert(c, !e.sent[c].isEmpty());
                expectColour(b, values[v], QStringLiteral("with Enter"), e.red, sent);
            }

            // Without Enter. A command whose frames carry only some bits of the
            // value (SetPosShort) may send another value as it sends the
            // committed one: it cannot tell them apart.
            qint64 typed = 0, base = 0;
            const bool otherValue = e.kept && numberOf(values[v].text, &typed) && numberOf(b.text, &base) && typed != base;
            typeWithoutEnter(b.box, values[v].text);
            const bool isRed = red(b.box);
            QMap<QAbstractButton *, bool> sent;
            for (QAbstractButton *c : std::as_const(readers)) {
                if (otherValue && e.sent[c] == committed[c])
                    continue;
                const QStringList out = wentOut(c);
                sent.insert(c, e.kept && !out.isEmpty() && out == e.sent[c]);
                ++checked;
            }
            expectColour(b, values[v], QStringLiteral("without Enter"), isRed, sent);
            restore(b);
        }

        // Typed into the list beside the box (only the OTP lists take typing):
        // the box shows its committed text, which is what went out when the
        // commands send what they sent before.
        if (b.list && b.list->isEditable()) {
            for (const Typed &t : listValues(b)) {
                typeWithoutEnter(b.list->lineEdit(), t.text);
                const bool isRed = red(b.box);
                EXPECT_FALSE(red(b.list->lineEdit())) << t.text.toStdString();
                QMap<QAbstractButton *, bool> sent;
                for (QAbstractButton *c : std::as_const(readers)) {
                    const QStringList out = wentOut(c);
                    sent.insert(c, !out.isEmpty() && out == committed[c]);
                    ++checked;
                }
                expectColour(b, t, QStringLiteral("in the list without Enter"), isRed, sent);
                restore(b);
            }
        }
        for (const Box &other : boxes)
            ASSERT_TRUE(asCommitted(other)) << "after the cases of " << b.name.toStdString();
    }
    EXPECT_GT(checked, 100);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothCommanders, SentColours, ::testing::ValuesIn(kContexts),
                         [](const ::testing::TestParamInfo<Context> &i) {
                             const Context &c = i.param;
                             return std::string(c.commander) + "_" + std::string(c.chip).substr(3) +
                                    (c.style >= 0 ? "_Style" + std::to_string(c.style) : std::string()) +
                                    (c.ids ? "_Ids" : "") + (c.n1a ? "_N1A" : "");
                         });
