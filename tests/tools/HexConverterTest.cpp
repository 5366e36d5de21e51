// The full-status decoder window driven through its two public methods.
#include "frm5180xHexConverter.h"
#include "kxCtrlProps.h"
#include "kxTestFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>
#include <map>

using kxgui::frm5180xHexConverter;

namespace {

// An answer is nine blank-separated hex tokens, numbered 0 to 8. Token 1, C5, loses bit 7 and
// gives address 69. Token 2, 52, splits into run code 5 (141) and hold code 2 (84). Token 3, 31,
// holds Vmax index 3 and Vmin code 1. Token 4, 02, holds acceleration code 2 and step mode 0.
const QString kExample = QStringLiteral("00 C5 52 31 02 00 00 00 00");
// Used as the second answer wherever a test varies just the first. It needs its full nine tokens
// too, because a short second answer makes the whole conversion fail.
const QString kZeros = QStringLiteral("00 00 00 00 00 00 00 00 00");

// An answer with token 0 "00" and bytes 1 to 8.
QString answer(std::array<int, 8> bytes) {
    QStringList t{QStringLiteral("00")};
    // The width of 2 pads but does not cut: 0x02 becomes "02", while a value above 0xFF would give
    // three digits and be rejected as an overflow. Values passed here therefore have to stay
    // within 0 to 255.
    for (int b : bytes)
        t.append(QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper());
    return t.join(u' ');
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own form and
// no decoded field carries over from another test. Within one test the form keeps its state
// between conversions, which several tests rely on.
class HexConverterTest : public kx::test::KxTest {
protected:
    frm5180xHexConverter form;
    // Init has to run before the first conversion; without it the conversion fails with a
    // subscript error, as the last test shows.
    void SetUp() override { form.Init(); }

    // The name must equal the widget's object name exactly, since findChild yields a null pointer
    // when nothing matches. Going through the Text property lets one helper read single-line and
    // multi-line fields alike.
    QString text(const char *name) const {
        return kx::getCtrlProperty(form.findChild<QWidget *>(QLatin1String(name)), QStringLiteral("Text")).toString();
    }
    qint32 color(const char *name) const {
        return kx::getCtrlProperty(form.findChild<QWidget *>(QLatin1String(name)), QStringLiteral("BackColor")).toInt();
    }
    QString unit() const { return form.findChild<QLabel *>(QStringLiteral("lblVmax"))->text(); }
    // Returns the number of the error raised by the conversion, or 0 when it went through, so a
    // test can compare success and failure in the same way.
    long convert(const QString &first, const QString &second = kZeros) {
        return kx::test::errorOf([&] { form.ConvertGetFullStatus(first, second); });
    }
    // Every field's text and colour, and the unit label.
    std::map<QString, QString> snapshot() const {
        // Keyed by object name, so two fields sharing a name would leave just one entry. A map
        // compares by content, which lets one equality check cover the whole window.
        std::map<QString, QString> s;
        for (QWidget *w : form.findChildren<QWidget *>()) {
            // Text and colour go into one string, so a field whose colour alone was touched also
            // makes two snapshots differ. Labels are skipped here, which is why the unit is added
            // separately below.
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
                s[w->objectName()] = kx::getCtrlProperty(w, QStringLiteral("Text")).toString() + u'|' +
                                     QString::number(kx::getCtrlProperty(w, QStringLiteral("BackColor")).toInt());
        }
        s[QStringLiteral("lblVmax")] = unit();
        return s;
    }
};

} // namespace

TEST_F(HexConverterTest, ExampleAnswerFieldByField) {
    // A failed conversion ends the test here, since the field checks below would only repeat that
    // one cause.
    ASSERT_EQ(convert(kExample), 0);
    // The three fields expected to be blank are listed as well, so that a conversion that starts
    // to fill them is noticed.
    const std::vector<std::pair<const char *, const char *>> expected = {
        {"txtAddress", "69"},
        {"txtIrun", "141"},
        {"txtIhold", "84"},
        {"txtStepmode", "1/2 step"},
        {"txtVmax", "395"},
        {"txtVmin", "6"},
        {"txtAcc", "1004"},
        {"txtAccShape", "Normall acceleration from Vmin to Vmax."},
        {"txtShaft", "MOTXP is positive pin of the Xcoil, MOTXN is negative pin."},
        {"txtBatteryManagement", "OK"},
        {"txtDigiSupply", "OK"},
        {"txtElecDefect", "No Electrical Defect"},
        {"txtTempMan", "Normal Temperature"},
        {"txtMotion", "Stop"},
        {"txtESW", "External Switch open"},
        {"txtAbsThr", "Disabled"},
        {"txtDelThr", "Disabled"},
        {"txtFS2StallEn", "None"},
        {"txtMinSamples", "87.7"},
        {"txtEnDC100", "Disabled"},
        {"txtPWMJit", "Disabled"},
        {"txtStall", "No stall detected"},
        {"txtActPos", "0"},
        {"txtPWMFreq", ""},
        {"txtTagPos", ""},
        {"txtSecPos", ""},
    };
    for (const auto &[name, value] : expected)
        EXPECT_EQ(text(name), QString::fromUtf8(value)) << name;
    // Half steps per second: the 1/2-step table's unit.
    EXPECT_EQ(unit(), u"Half-step/s");
    // These are the raw codes behind the displayed texts: mode 0 from bits 6..5 of token 4, and
    // index 3 from the high half of token 3 (31).
    EXPECT_EQ(form.stepModeIndex(), 0);
    EXPECT_EQ(form.vmaxIndex(), 3);
    for (const char *status : {"txtBatteryManagement", "txtDigiSupply", "txtElecDefect", "txtTempMan"})
        EXPECT_EQ(color(status), kxgui::kStatusWindow) << status;
}

// Pins down how the text is split and parsed. Each single blank separates, so two in a row enclose
// an empty token that counts as 0: in the double-blank case token 2 is empty, both current codes
// become 0 and read 59, and the tokens after it keep their places.
TEST_F(HexConverterTest, TokensAsTheAnswerTextGivesThem) {
    struct Case {
        const char *name;
        QString first;
        const char *address, *irun, *ihold, *vmax;
    };
    const std::vector<Case> cases = {
        {"token 0 is never read", QStringLiteral("zz:! C5 52 31 02 00 00 00 00"), "69", "141", "84", "395"},
        {"tokens after the eighth are ignored", kExample + QStringLiteral(" 0x12 ZZ 123"), "69", "141", "84", "395"},
        {"leading blank: empty token 0", QStringLiteral(" C5 52 31 02 00 00 00 00"), "69", "141", "84", "395"},
        {"double blank: empty token is 0", QStringLiteral("00 C5  31 02 00 00 00 00"), "69", "59", "59", "395"},
        {"lower-case digits", QStringLiteral("00 c5 52 31 02 00 00 00 00"), "69", "141", "84", "395"},
        {"leading zeros", QStringLiteral("00 0C5 52 031 002 00 00 00 00"), "69", "141", "84", "395"},
        {"address bit 7 dropped", answer({0xFF, 0xFF, 0x31, 0x02, 0, 0, 0, 0}), "127", "800", "800", "395"},
        {"step mode from bits 6..5 of byte 4", answer({0x45, 0x52, 0xF1, 0x62, 0, 0, 0, 0}), "69", "141", "84", "15564"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(convert(c.first), 0);
        EXPECT_EQ(text("txtAddress"), QLatin1String(c.address));
        EXPECT_EQ(text("txtIrun"), QLatin1String(c.irun));
        EXPECT_EQ(text("txtIhold"), QLatin1String(c.ihold));
        EXPECT_EQ(text("txtVmax"), QLatin1String(c.vmax));
    }
    // These checks see the result of the last case, so that case has to stay last. Its byte 4,
    // 0x62, is 0110 0010 in binary: bits 6..5 give mode 3 (1/16 step) and the low four bits give
    // acceleration code 2. Byte 3, 0xF1, gives Vmax index 15 and Vmin code 1.
    EXPECT_EQ(text("txtStepmode"), u"1/16 step");
    EXPECT_EQ(unit(), u"Micro-step/s");
    EXPECT_EQ(text("txtVmin"), u"27");
    EXPECT_EQ(text("txtAcc"), u"1004");
}

TEST_F(HexConverterTest, StepModeSelectsTheVmaxTableAndUnit) {
    const std::array<const char *, 4> vmax = {"1091", "2182", "4364", "8728"};
    const std::array<const char *, 4> modes = {"1/2 step", "1/4 step", "1/8 step", "1/16 step"};
    for (int m = 0; m < 4; ++m) {
        // 0xD0 fixes the Vmax index at 13 while m << 5 moves the mode through bits 6..5, for
        // example 0x40 for mode 2. The low four bits stay 0, so the acceleration has to read 473
        // in each mode: it depends on the Vmax index and not on the step mode.
        ASSERT_EQ(convert(answer({0x45, 0x52, 0xD0, m << 5, 0, 0, 0, 0})), 0);
        EXPECT_EQ(text("txtStepmode"), QLatin1String(modes[size_t(m)]));
        EXPECT_EQ(text("txtVmax"), QLatin1String(vmax[size_t(m)]));
        EXPECT_EQ(unit(), m == 0 ? u"Half-step/s" : u"Micro-step/s");
        EXPECT_EQ(text("txtAcc"), u"473");
    }
}

TEST_F(HexConverterTest, BatteryAndSupplyStatus) {
    struct Case {
        int byte5;
        const char *battery;
        qint32 batteryColor;
        const char *supply;
        qint32 supplyColor;
    };
    // Bits 4 and 6 of byte 5 choose the battery text together: each alone has its own message, and
    // both at once (0x50) give a third one instead of the two joined. Bit 7 drives the supply
    // field independently, so 0xD0 turns both fields red. The final 0x00 case follows a fully red
    // one and shows both returning to normal.
    const std::vector<Case> cases = {
        {0x10,
         "Vbb <= UV2 (Battery Stop Voltage)\r\nNo Motion => No Steploss\r\nMotor Shutdown (Motion Disabled)",
         kxgui::kStatusRed, "OK", kxgui::kStatusWindow},
        {0x40, "Step loss due to under voltage, over current, open circuit or stall", kxgui::kStatusRed, "OK",
         kxgui::kStatusWindow},
        {0x50,
         "Vbb <= UV2 (Battery Stop Voltage)\r\nMotion was Ongoing=> Steploss!!!\r\nHardstop!\r\n"
         "Motor Shutdown (Motion Disabled)",
         kxgui::kStatusRed, "OK", kxgui::kStatusWindow},
        {0x80, "OK", kxgui::kStatusWindow, "Digital Supply Reset!", kxgui::kStatusRed},
        {0xD0, "Vbb <= UV2 (Battery Stop Voltage)\r\nMotion was Ongoing=> Steploss!!!\r\nHardstop!\r\n"
               "Motor Shutdown (Motion Disabled)",
         kxgui::kStatusRed, "Digital Supply Reset!", kxgui::kStatusRed},
        {0x00, "OK", kxgui::kStatusWindow, "OK", kxgui::kStatusWindow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.byte5);
        ASSERT_EQ(convert(answer({0x45, 0x52, 0x31, 0x02, c.byte5, 0, 0, 0})), 0);
        EXPECT_EQ(text("txtBatteryManagement"), QString::fromUtf8(c.battery));
        EXPECT_EQ(color("txtBatteryManagement"), c.batteryColor);
        EXPECT_EQ(text("txtDigiSupply"), QString::fromUtf8(c.supply));
        EXPECT_EQ(color("txtDigiSupply"), c.supplyColor);
    }
}

TEST_F(HexConverterTest, ElectricalDefectIsClearedByALaterAnswer) {
    // The keys are the low four bits of byte 6, looked at while bit 5 of byte 5 (0x20) reports a
    // defect. Bit 1 makes no difference in the pairs listed: 0x00 and 0x02 read the same, as do
    // 0x0D and 0x0F.
    const std::vector<std::pair<int, const char *>> keys = {
        {0x00, "Open circuit!"},
        {0x02, "Open circuit!"},
        {0x01, "Charge Pump failure!"},
        {0x04, "Over Current Coil Y!"},
        {0x05, "Over Current Coil Y and Charge Pump Failure!"},
        {0x08, "Over Current Coil X!"},
        {0x09, "Over Current Coil X and Charge Pump Failure!"},
        {0x0C, "Over Current Coil X and Coil Y!"},
        {0x0D, "Over Current Coil X and Coil Y! Charge Pump Failure"},
        {0x0F, "Over Current Coil X and Coil Y! Charge Pump Failure"},
    };
    for (const auto &[byte6, defect] : keys) {
        ASSERT_EQ(convert(answer({0x45, 0x52, 0x31, 0x02, 0x20, byte6, 0, 0})), 0);
        EXPECT_EQ(text("txtElecDefect"), QLatin1String(defect)) << byte6;
        EXPECT_EQ(color("txtElecDefect"), kxgui::kStatusRed);
    }
    // Sets a known defect again before decoding an answer whose byte 5 is 00. The field then has
    // to be rewritten with its normal text and colour; a converter that wrote it only on a defect
    // would leave the old message standing.
    ASSERT_EQ(convert(answer({0x45, 0x52, 0x31, 0x02, 0x20, 0x02, 0, 0})), 0);
    ASSERT_EQ(text("txtElecDefect"), u"Open circuit!");
    ASSERT_EQ(convert(kExample), 0);
    EXPECT_EQ(text("txtElecDefect"), u"No Electrical Defect");
    EXPECT_EQ(color("txtElecDefect"), kxgui::kStatusWindow);
}

TEST_F(HexConverterTest, TemperatureKeys) {
    std::array<std::pair<const char *, qint32>, 16> expected;
    // All sixteen keys start out as normal and six are then overridden, so the other ten, such as
    // 2 or 8, are checked to show no warning.
    expected.fill({"Normal Temperature", kxgui::kStatusWindow});
    expected[1] = {"Low Temperature (< Tlow)!", kxgui::kStatusCyan};
    expected[4] = {"Post Thermal Warning (< 145 degrees)", kxgui::kStatusOrange};
    expected[6] = {"Thermal Warning (> 145 degrees)!", kxgui::kStatusRed};
    expected[12] = {"Post Thermal Shutdown 2 (< 145 degrees)", kxgui::kStatusOrange};
    expected[14] = {"Post Thermal Shutdown 2 (< 155 degrees)", kxgui::kStatusOrange};
    expected[15] = {"Thermal Shutdown (> 155 degrees)", kxgui::kStatusRed};
    for (int key = 0; key < 16; ++key) {
        // The key is the low four bits of byte 5. The bits above it stay 0, which keeps the
        // battery, supply and defect flags out of this test.
        ASSERT_EQ(convert(answer({0x45, 0x52, 0x31, 0x02, key, 0, 0, 0})), 0);
        EXPECT_EQ(text("txtTempMan"), QLatin1String(expected[size_t(key)].first)) << key;
        EXPECT_EQ(color("txtTempMan"), expected[size_t(key)].second) << key;
    }
}

TEST_F(HexConverterTest, MotionAndExternalSwitch) {
    const std::array<const char *, 8> motion = {"Stop",
                                                "Inner Motion Acceleration",
                                                "Inner Motion Deceleration",
                                                "Inner Motion Maximum Speed",
                                                "Outer Motion Acceleration",
                                                "Outer Motion Deceleration",
                                                "Outer Motion Maximum Speed",
                                                "Stop"};
    for (int key = 0; key < 8; ++key) {
        // Bits 7..5 carry the motion key and 0x10 is the switch flag, so key 3 is sent as 0x70.
        // The flag is set throughout to show that it does not disturb the motion text. Key 7 reads
        // "Stop" just like key 0.
        ASSERT_EQ(convert(answer({0x45, 0x52, 0x31, 0x02, 0, (key << 5) | 0x10, 0, 0})), 0);
        EXPECT_EQ(text("txtMotion"), QLatin1String(motion[size_t(key)])) << key;
        EXPECT_EQ(text("txtESW"), u"External Switch closed");
    }
}

TEST_F(HexConverterTest, SecondAnswerSettingsAndPosition) {
    struct Case {
        int byte2, byte3;
        const char *position;
    };
    // Bytes 2 and 3 form a signed 16-bit position, high byte first: 0x01, 0x00 is 256, and 0x80,
    // 0x00 is the lowest value, -32768. The cases cover both ends of the range and the step across
    // the sign bit.
    for (const Case &c : {Case{0x01, 0x00, "256"}, {0x7F, 0xFF, "32767"}, {0x80, 0x00, "-32768"}, {0xFF, 0xFF, "-1"}}) {
        ASSERT_EQ(convert(kExample, answer({0, c.byte2, c.byte3, 0, 0, 0, 0xE0, 0x1F})), 0);
        EXPECT_EQ(text("txtActPos"), QLatin1String(c.position));
    }
    // Bytes 7 and 8 are the same in each case, so checking once after the loop is enough. 0xE0 and
    // 0x1F set eight bits between them, just what two three-bit codes at 7 and two on/off flags
    // take up. Code 7 means nine samples, 9 * 1000 / 22.8 = 394.7.
    EXPECT_EQ(text("txtFS2StallEn"), u"7 zero crossing");
    EXPECT_EQ(text("txtMinSamples"), u"394.7");
    EXPECT_EQ(text("txtEnDC100"), u"Enabled");
    EXPECT_EQ(text("txtPWMJit"), u"Enabled");
}

// The stall flag is bit 0 of byte 6 of the first answer; bits 7..5 of byte 8 of
// the second tell which threshold fired.
TEST_F(HexConverterTest, StallKeys) {
    struct Case {
        int flag, byte8;
        const char *stall;
    };
    // The threshold is named only when exactly one of the three bits is set: 0x60 has two and
    // falls back to the plain text. 0x1F shows that the lower five bits play no part, and the
    // cases with flag 0 show that threshold bits alone report nothing.
    const std::vector<Case> cases = {
        {1, 0x20, "Stall detected (Back EMF above Delta threshold)!"},
        {1, 0x40, "Stall detected (Back EMF below Delta threshold)!"},
        {1, 0x80, "Stall detected (Back EMF below Absolute threshold)!"},
        {1, 0x00, "Stall detected"},
        {1, 0x60, "Stall detected"},
        {1, 0x1F, "Stall detected"},
        {0, 0x20, "No stall detected"},
        {0, 0xE0, "No stall detected"},
        {0, 0x00, "No stall detected"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(convert(answer({0x45, 0x52, 0x31, 0x02, 0, c.flag, 0, 0}), answer({0, 0, 0, 0, 0, 0, 0, c.byte8})),
                  0);
        EXPECT_EQ(text("txtStall"), QLatin1String(c.stall)) << c.flag << " " << c.byte8;
    }
}

TEST_F(HexConverterTest, BadAnswersChangeNoField) {
    struct Case {
        const char *name;
        QString first, second;
        long error;
    };
    // The error tells the kinds of failure apart: a missing token or a code beyond its table is a
    // subscript error, a token that is not plain hex a type mismatch, and a hex value above FF an
    // overflow. With the tab only eight tokens result, so token 8 is missing. Byte 3 of 0x0A gives
    // Vmax index 0, whose acceleration table ends at code 9, so code 12 fails.
    const std::vector<Case> cases = {
        {"empty first answer", QString(), kZeros, kx::errSubscriptOutOfRange},
        {"four tokens", QStringLiteral("00 C5 52 31"), kZeros, kx::errSubscriptOutOfRange},
        {"tab is no separator", QStringLiteral("00\tC5 52 31 02 00 00 00 00"), kZeros, kx::errSubscriptOutOfRange},
        {"0x prefix", QStringLiteral("00 0xC5 52 31 02 00 00 00 00"), kZeros, kx::errTypeMismatch},
        {"letter beyond F", QStringLiteral("00 C5 5G 31 02 00 00 00 00"), kZeros, kx::errTypeMismatch},
        {"stray character", QStringLiteral("00 C5 52 31 02 00 00 00 0;"), kZeros, kx::errTypeMismatch},
        {"sign", QStringLiteral("00 C5 52 31 02 00 00 00 -1"), kZeros, kx::errTypeMismatch},
        {"&H given twice", QStringLiteral("00 &HC5 52 31 02 00 00 00 00"), kZeros, kx::errTypeMismatch},
        {"token above FF", QStringLiteral("00 C5 52 31 02 00 00 00 100"), kZeros, kx::errOverflow},
        {"long token", QStringLiteral("00 C5 52 31 02 00 00 00 123456789ABCDEF"), kZeros, kx::errOverflow},
        {"Acc 12 on the 10-entry table", answer({0x45, 0x52, 0x0A, 0x0C, 0, 0, 0, 0}), kZeros,
         kx::errSubscriptOutOfRange},
        {"Acc 14 on the 14-entry table", answer({0x45, 0x52, 0x1A, 0x0E, 0, 0, 0, 0}), kZeros,
         kx::errSubscriptOutOfRange},
        {"short second answer", kExample, QStringLiteral("00 00"), kx::errSubscriptOutOfRange},
        {"empty second answer", kExample, QString(), kx::errSubscriptOutOfRange},
        {"bad second token", kExample, QStringLiteral("00 00 00 00 00 00 00 00 G0"), kx::errTypeMismatch},
        {"second token above FF", kExample, QStringLiteral("00 1FF 00 00 00 00 00 00 00"), kx::errOverflow},
    };
    // Status fields away from their initial state, so a stray write shows.
    ASSERT_EQ(convert(answer({0x45, 0x52, 0x31, 0x62, 0xE6, 0x3F, 0, 0x35}), answer({0, 0x12, 0x34, 0, 0, 0, 0xA0, 0x2E})),
              0);
    // Taken once and compared after each case, so the failures may not add up to a change either.
    // The cases with a good first and a bad second answer matter most: both answers must be
    // checked completely before the first field is written.
    const auto before = snapshot();
    const int stepMode = form.stepModeIndex(), vmaxIndex = form.vmaxIndex();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.first, c.second), c.error);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(form.stepModeIndex(), stepMode);
        EXPECT_EQ(form.vmaxIndex(), vmaxIndex);
    }
    // Failures have to reach the caller as errors alone, without a prompt to the user.
    EXPECT_TRUE(prompter.asked().isEmpty());
}

TEST_F(HexConverterTest, DecodingBeforeInitFailsAndWritesNothing) {
    // A second form is needed because SetUp has already initialised the fixture's own.
    frm5180xHexConverter fresh;
    QString description;
    EXPECT_EQ(kx::test::errorOf([&] { fresh.ConvertGetFullStatus(kExample, kZeros); }, &description),
              kx::errSubscriptOutOfRange);
    EXPECT_EQ(description, u"Subscript out of range");
    EXPECT_TRUE(fresh.findChild<QLineEdit *>(QStringLiteral("txtAddress"))->text().isEmpty());
    EXPECT_EQ(kx::getCtrlProperty(fresh.findChild<QWidget *>(QStringLiteral("txtTempMan")), QStringLiteral("Text")).toString(),
              u"Normal Temperature");
    // The same object is used again on purpose: the failed attempt must not keep a later Init and
    // conversion from working.
    fresh.Init();
    fresh.ConvertGetFullStatus(kExample, kZeros);
    EXPECT_EQ(fresh.findChild<QLineEdit *>(QStringLiteral("txtAddress"))->text(), u"69");
}
