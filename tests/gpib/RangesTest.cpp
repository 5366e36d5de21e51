// Value ranges: the range list text both ways and the range checks.
#include "QtPrinters.h"
#include "kxTestFixture.h"

#include "colRanges.h"
#include "core/runtime/UtiLib.h"

#include <QLocale>
#include <QSignalSpy>

using namespace kx;

namespace {

// The list form of a range: id, description, severity as a number (2 is RegisterAndAbortSweep),
// limits, and record previous. The text ends in a comma and a blank because the place for the
// triggered state is left empty unless it is asked for. Tests use it both as expected output and
// as input.
const QString kR1 = QStringLiteral("R1:Too high, 2, [0..5], False, ");

// Members are initialised in the order they are declared, so the collection has to stand before
// the spy that connects to it.
struct RangesTest : test::KxTest {
    colRanges ranges;
    QSignalSpy changed{&ranges, &colRanges::RangeChanged};
};

} // namespace

TEST_F(RangesTest, ListTextBothWays) {
    clsRange *r = ranges.Add("R1", "Too high", rangeseverity_RegisterAndAbortSweep, 0, 5, false);
    EXPECT_EQ(r->ListRange(), kR1);
    // Literal mode writes the severity by name, and the second argument fills the last place with
    // the triggered state.
    EXPECT_EQ(r->ListRange(rangelistmode_Literal, true),
              "R1:Too high, RegisterAndAbortSweep, [0..5], False, Triggered=False");

    colRanges read;
    clsRange *back = read.AddList(kR1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->RangeId(), "R1");
    EXPECT_EQ(back->RangeDescription(), "Too high");
    EXPECT_EQ(back->RangeSeverity(), rangeseverity_RegisterAndAbortSweep);
    // Limits read from a list stay texts. They are not turned into numbers, so a notation such as
    // 2k5 survives being read and listed again.
    EXPECT_EQ(back->RangeLowLimit(), QVariant("0"));
    EXPECT_EQ(back->RangeHighLimit(), QVariant("5"));
    EXPECT_FALSE(back->RecordPrevious());
    EXPECT_EQ(back->ListRange(), kR1);
}

TEST_F(RangesTest, FieldsOfListTexts) {
    clsRange reader;
    // The id ends at the first colon, while the description may itself hold commas, colons, dots
    // and brackets: "a..b [x]" must not be taken for the limits. Within the limits the first ".."
    // separates, so [1...5.] splits into "1" and ".5.". Fields that a text lacks read as empty.
    struct Case {
        QString text;
        QStringList fields;  // id, description, severity, low, high, record previous
    } cases[] = {
        {kR1, {"R1", "Too high", "2", "0", "5", "False"}},
        {"Vout:Output, low: check supply, 1, [-10m..2k5], True, Triggered=True",
         {"Vout", "Output, low: check supply", "1", "-10m", "2k5", "True"}},
        {"R2:a..b [x], 0, [1..2], False, ", {"R2", "a..b [x]", "0", "1", "2", "False"}},
        {"R4:d, 0, [1...5.], True, ", {"R4", "d", "0", "1", ".5.", "True"}},
        // Texts of another shape are read field by field, as ever.
        {"R3:no limits, 1", {"R3", "no limits", "1", "", "", ""}},
        {":Empty id, 0, [0..1], False, ", {"", "Empty id", "0", "0", "1", "False"}},
        {"", {"", "", "", "", "", ""}},
        {"just text", {"just text", "", "", "", "", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The items are numbered from 1 and the expected fields from 0, hence item - 1.
        for (int item = rangeitem_Id; item <= rangeitem_RecordPrevious; ++item)
            EXPECT_EQ(reader.GetItemFromList(c.text, enumRangeItems(item)).toString(), c.fields[item - 1]);
        EXPECT_FALSE(reader.GetItemFromList(c.text, enumRangeItems(7)).isValid());
    }
}

TEST_F(RangesTest, DescriptionsWithSeparatorsSurviveTheRoundTrip) {
    // The limits carry unit letters as well, so the round trip also shows that "1m" and "2.5m" are
    // not rewritten as plain numbers.
    clsRange *r = ranges.Add("Iq", "Quiescent, standby: max", rangeseverity_RegisterAndNextSweep, "1m", "2.5m", true);
    colRanges read;
    clsRange *back = read.AddList(r->ListRange());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ListRange(), r->ListRange());
    EXPECT_EQ(back->RangeDescription(), "Quiescent, standby: max");
    EXPECT_TRUE(back->RecordPrevious());
}

TEST_F(RangesTest, AddListRefusals) {
    EXPECT_EQ(ranges.AddList(""), nullptr);
    // A missing id is refused quietly with nullptr, as is an empty text; fields that can't be
    // converted raise an error instead.
    EXPECT_EQ(ranges.AddList(":Too high, 2, [0..5], False, "), nullptr);
    // A listing made in literal mode can't be read back, because the severity has to be a number
    // here.
    EXPECT_EQ(test::errorOf([&] { ranges.AddList("R1:Too high, RegisterAndAbortSweep, [0..5], False, "); }),
              errTypeMismatch);
    EXPECT_EQ(test::errorOf([&] { ranges.AddList("R1:Too high, 2, [0..5], Maybe, "); }), errTypeMismatch);
    // The failed calls must leave nothing behind: a range added before its fields were converted
    // would show up in this count.
    EXPECT_EQ(ranges.Count(), 0);
    ranges.AddList(kR1);
    // Keys are compared without regard to case, so r1 collides with R1.
    EXPECT_EQ(test::errorOf([&] { ranges.AddList("r1:Again, 0, [1..2], False, "); }), errKeyInUse);
    EXPECT_EQ(ranges.Count(), 1);
}

TEST_F(RangesTest, ListRanges) {
    EXPECT_EQ(ranges.ListRanges().toString(), "");
    ranges.Add("A", "a", rangeseverity_RegisterAndContinue, 0, 10, false);
    ranges.Add("U", "unknown", rangeseverity_Unknown, 1.5, "2k", true);
    // Each range ends with CR LF, the last one too. An unknown severity is listed as -1, and in
    // literal mode as an empty field because it has no name.
    EXPECT_EQ(ranges.ListRanges().toString(), "A:a, 0, [0..10], False, \r\nU:unknown, -1, [1.5..2k], True, \r\n");
    EXPECT_EQ(ranges.ListRanges(rangelistmode_Literal).toString(),
              "A:a, RegisterAndContinue, [0..10], False, \r\nU:unknown, , [1.5..2k], True, \r\n");
    EXPECT_FALSE(ranges.Item("U")->GetSeverityLiteral(rangeseverity_Unknown).isValid());
}

TEST_F(RangesTest, NumbersAreWrittenWithAPointWhateverTheLocale) {
    // A default-constructed QLocale is a copy of the current default, so this keeps the setting to
    // be restored below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    // One limit is a double and the other a float, so both conversions are tried under a locale
    // that would write a comma.
    ranges.Add("A", "a", rangeseverity_RegisterAndContinue, 0.25, 1500.5f, false);
    const QString text = ranges.Item("A")->ListRange();
    QLocale::setDefault(before);
    EXPECT_EQ(text, "A:a, 0, [0.25..1500.5], False, ");
}

// A limit held as a text with a decimal comma (typed in a comma locale, or
// read from a list that an older build wrote so) is listed with "." and reads
// back as the same number; a text whose marks would not stay one number with
// "." in their place is listed as it is.
TEST_F(RangesTest, LimitTextsAreListedWithAPoint) {
    // A comma becomes a point only where one number results: a single comma with a digit after it.
    // "1,2,3", "1,.5", "1," and "1,x" therefore stay as typed. With an empty low limit and ",5"
    // the listing is [...5], the two separating dots followed by ".5".
    const struct {
        const char *low, *high, *listed;
    } cases[] = {
        {"1,5", "12", "[1.5..12]"},       {"-0,0045", "4,7k", "[-0.0045..4.7k]"}, {"1,5E-7", "2,5E6", "[1.5E-7..2.5E6]"},
        {"1.5", "4k7", "[1.5..4k7]"},     {"1,2,3", "4", "[1,2,3..4]"},          {"1,.5", "4", "[1,.5..4]"},
        {"", ",5", "[...5]"},             {"1,", "4", "[1,..4]"},                {"1,x", "4", "[1,x..4]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listed);
        colRanges own;
        // A collection of its own for each case, since the id A could not be added twice to one
        // collection.
        clsRange *r = own.Add("A", "a", rangeseverity_RegisterAndContinue, QString::fromLatin1(c.low),
                              QString::fromLatin1(c.high), false);
        const QString text = r->ListRange();
        EXPECT_EQ(text, QStringLiteral("A:a, 0, %1, False, ").arg(QLatin1String(c.listed)));
        colRanges read;
        clsRange *back = read.AddList(text);
        ASSERT_TRUE(back);
        // Compares the limits as numbers, because the texts may differ: "1,5" as held and "1.5" as
        // read back must have the same value.
        const auto value = [](const QVariant &limit) { return UtiLib::XValEng(UtiLib::XToCInvariant(limit)); };
        EXPECT_EQ(value(back->RangeLowLimit()), value(r->RangeLowLimit()));
        EXPECT_EQ(value(back->RangeHighLimit()), value(r->RangeHighLimit()));
        // Listing what was read changes nothing more, so repeated saving and loading keeps the
        // text stable.
        EXPECT_EQ(back->ListRange(), text);
    }
}

TEST_F(RangesTest, OutOfRangeAndBackInRange) {
    // The three ranges lie inside one another. 17 violates A and B, and B is reported as out of
    // range; C, the first range that holds 17, is reported as back in range. 25 lies outside all
    // three, so C is reported and none is back. Limits and values mix numbers and texts on
    // purpose, and an invalid value gives no id either way.
    ranges.Add("A", "", rangeseverity_RegisterAndContinue, 0, 10, false);
    ranges.Add("B", "", rangeseverity_RegisterAndContinue, -5, 15, false);
    ranges.Add("C", "", rangeseverity_RegisterAndContinue, "-10", "20", false);
    struct Case {
        QVariant value;
        QString out, in;
    } cases[] = {
        {17, "B", "C"},
        {25, "C", ""},
        {10, "", "A"},    // a limit is inside
        {0.1, "", "A"},
        {-5.0f, "A", "B"},
        {"12", "A", "B"},
        {QVariant(), "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(ranges.OutOfRangeId(c.value), c.out);
        EXPECT_EQ(ranges.BackInRange(c.value), c.in);
    }
    colRanges tenths;
    // The limits are texts and the values doubles. If a limit passed through single precision, 0.1
    // would become about 0.1000000015 and the double 0.1 would seem to lie below it.
    tenths.Add("T", "", rangeseverity_RegisterAndContinue, "0.1", "0.3", false);
    EXPECT_EQ(tenths.OutOfRangeId(0.1), "");
    EXPECT_EQ(tenths.OutOfRangeId(0.3), "");
}

TEST_F(RangesTest, LimitsAreSwappedByTheirNumbers) {
    clsRange *r = ranges.Add("R", "", rangeseverity_RegisterAndContinue, QVariant(), QVariant(), false);
    r->setTriggered(true);
    // As texts "10" sorts before "5" and would stay in place, so the swap shows that numbers are
    // compared. "2k" and "900" below do the same for a unit letter: 2000 is more than 900.
    r->SetLimits("10", "5");
    EXPECT_EQ(r->RangeLowLimit(), QVariant("5"));
    EXPECT_EQ(r->RangeHighLimit(), QVariant("10"));
    // New limits clear the triggered state, as a trigger belongs to the limits it was raised
    // against.
    EXPECT_FALSE(r->Triggered());
    r->SetLimits(5, 1);
    EXPECT_EQ(r->RangeLowLimit(), QVariant(1));
    r->SetLimits("2k", "900");
    EXPECT_EQ(r->RangeLowLimit(), QVariant("900"));
}

TEST_F(RangesTest, ChangesAreReportedOnlyWhenAValueChanges) {
    clsRange *r = ranges.Add("R", "d", rangeseverity_RegisterAndContinue, 0, 1, false);
    EXPECT_EQ(changed.count(), 2);  // Init, limits
    changed.clear();
    r->setRangeDescription("d");
    r->setRangeSeverity(rangeseverity_RegisterAndContinue);
    // Swapped into order these are the limits 0 and 1 already held, so nothing counts as changed.
    r->SetLimits(1, 0);
    // This state and the record previous flag do change here, yet neither is reported.
    r->setTriggered(true);
    r->setRecordPrevious(true);
    EXPECT_EQ(changed.count(), 0);
    r->setRangeId("S");
    r->setRangeSeverity(rangeseverity_RegisterAndNextSweep);
    EXPECT_EQ(changed.count(), 2);
    // The signal carries the range's current id, which after the renaming is S.
    EXPECT_EQ(changed.last().value(0).toString(), "S");
    // The key stays the id the range was added under.
    EXPECT_EQ(ranges.Item("R"), r);
}

TEST_F(RangesTest, UpdateSetsOrAdds) {
    // An empty id is ignored without an error, and no range is added.
    ranges.Update("", "x", rangeseverity_RegisterAndContinue, 0, 1, false);
    EXPECT_EQ(ranges.Count(), 0);
    ranges.Update("N", "new", rangeseverity_RegisterAndNextSweep, 1, 3, true);
    ASSERT_EQ(ranges.Count(), 1);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(changed.first().value(0).toString(), "N");
    EXPECT_EQ(ranges.Item("N")->ListRange(), "N:new, 1, [1..3], True, ");
    // The id finds N whatever its case, and the range keeps its own spelling. The limits 4 and 2
    // are put in order, as SetLimits does.
    ranges.Update("n", "changed", rangeseverity_RegisterAndContinue, 4, 2, false);
    EXPECT_EQ(ranges.Count(), 1);
    EXPECT_EQ(ranges.Item(1)->ListRange(), "N:changed, 0, [2..4], False, ");
    // Replacing an existing range must not ask the user anything.
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(RangesTest, TriggersAndEmptyRanges) {
    ranges.Add("A", "", rangeseverity_RegisterAndContinue, 0, 0, false)->setTriggered(true);
    // Add accepts an empty id, unlike AddList.
    ranges.Add("", "no key", rangeseverity_RegisterAndContinue, QVariant(), "0", false);
    ranges.Add("B", "", rangeseverity_RegisterAndContinue, 0, 1, false)->setTriggered(true);
    // Renaming leaves the key alone, so the range is still found as B below.
    ranges.Item("B")->setRangeId("Renamed");
    // A range counts as empty when both limits come to zero. "x" is no number and counts as 0, and
    // "0m" is 0, so this one goes, like 0 to 0 and the range whose low limit is not set. B with 0
    // to 1 stays.
    ranges.Add("C", "", rangeseverity_RegisterAndContinue, "x", "0m", false);
    ranges.ResetTriggers();
    EXPECT_FALSE(ranges.Item("A")->Triggered() || ranges.Item("B")->Triggered());
    ranges.RemoveEmptyRanges();
    ASSERT_EQ(ranges.Count(), 1);
    // Positions count from 1.
    EXPECT_EQ(ranges.Item(1)->RangeId(), "Renamed");
    EXPECT_EQ(test::errorOf([&] { ranges.Item("A"); }), errInvalidArgument);
    EXPECT_EQ(test::errorOf([&] { ranges.Remove(7); }), errInvalidArgument);
}
