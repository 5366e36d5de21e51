// Every reader takes any text: texts built from the characters the readers care
// about, in random order, must never crash them nor raise an error the readers
// do not document.
#include "kxTestFixture.h"

#include "core/runtime/UtiLib.h"
#include "kxError.h"

#include <QRandomGenerator>

using namespace UtiLib;
using kx::test::errorOf;

class ParserRobustness : public kx::test::KxTest {};

TEST_F(ParserRobustness, AnyTextIsReadWithoutCrashOrUndocumentedError) {
    const QString alphabet = QStringLiteral("0123456789abcdefABCDEFxXhHmMkKgGeEdDuUpPnNtT.,;:+-& \t\n\r\"\u00e9\u20ac\u00a0");
    QRandomGenerator rng(5180);
    for (int round = 0; round < 3000; ++round) {
        const int len = int(rng.bounded(round % 10 == 0 ? 200 : 14));
        QString text;
        for (int i = 0; i < len; ++i)
            text += alphabet.at(rng.bounded(int(alphabet.size())));
        const QString sep = text.isEmpty() ? QString() : text.mid(int(rng.bounded(int(text.size()))), 1 + int(rng.bounded(2)));

        TextParser(text, sep, int(rng.bounded(6)) - 1);
        At(text, sep, int(rng.bounded(6)) - 2);
        StrTran(text, sep, QStringLiteral("xy"));
        GetKeyedValue(text, sep, QStringLiteral("="), true);
        XVal(text);
        XValEng(text);
        ParseEngValue(text);
        LeadingNumberReading(text);
        double v;
        LocaleNumberReading(text, &v);
        HexX(text);
        IsNumStr(text);
        FDOM(text);
        LDOPM(text);
        // Either a reading or an overflow, never another error.
        for (long error : {errorOf([&] { HexToDec(text); }), errorOf([&] { CharToBin(text); })})
            EXPECT_TRUE(error == 0 || error == 6) << error << ' ' << text.toStdString();
        QString stream = text;
        ParseByteFromHexStream(stream, rng.bounded(2) == 1);
        CountBytesInHexStream(text);
        QString upper = text;
        QByteArray bytes(int(rng.bounded(8)), '\0');
        EXPECT_LE(HexStreamToBytes(upper, bytes), bytes.size());
        EXPECT_LE(HexTextToBytes(text, bytes), bytes.size());
    }
}
