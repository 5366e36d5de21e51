/*
 * Turns the three NI-488.2 status values into text for error messages. The functions share no
 * state and make no library call: the caller passes in the values it has read, and two constant
 * tables supply the names of status bits and error codes.
 */
#include "gpib/core/GpibStatusText.h"
#include "kxTextFile.h"

#include "gpib/core/GpibBackEnds.h"

namespace kx::gpib {
namespace {

using kx::kCrLf;

struct Name {
    int bit;
    const char *text;
};

// Names appear in a message in the order of this table, highest bit first.
constexpr Name kStatusBits[] = {
    {0x8000, " ERR"}, {0x4000, " TIMO"}, {0x2000, " END"}, {0x1000, " SRQI"}, {0x0800, " RQS"},
    {0x0100, " CMPL"}, {0x0080, " LOK"}, {0x0040, " REM"}, {0x0020, " CIC"}, {0x0010, " ATN"},
    {0x0008, " TACS"}, {0x0004, " LACS"}, {0x0002, " DTAS"}, {0x0001, " DCAS"},
};

constexpr Name kErrors[] = {
    {0, "iberr = EDVR <DOS Error>"},        {1, "iberr = ECIC <Not CIC>"},
    {2, "iberr = ENOL <No Listener>"},      {3, "iberr = EADR <Address Error>"},
    {4, "iberr = EARG <Invalid argument>"}, {5, "iberr = ESAC <Not Sys Ctrlr>"},
    {6, "iberr = EABO <Op. aborted>"},      {7, "iberr = ENEB <No GPIB board>"},
    {10, "iberr = EOIP <Async I/O in prg>"}, {11, "iberr = ECAP <No capability>"},
    {12, "iberr = EFSO <File sys. error>"}, {14, "iberr = EBUS <Command error>"},
    {15, "iberr = ESTB <Status byte lost>"}, {16, "iberr = ESRQ <SRQ stuck high>"},
    {20, "iberr = ETAB <Table overflow>"},
};

} // namespace

// For 0x8100 the result is CR LF and "ibsta = &H8100 < ERR CMPL>". The cast keeps the low 16 bits,
// so a sign-extended status does not print as a longer number.
QString ibstaLiteral(int ibsta) {
    QString names;
    for (const Name &n : kStatusBits)
        if (ibsta & n.bit)
            names += QLatin1String(n.text);
    return kCrLf + QStringLiteral("ibsta = &H") + QString::number(quint16(ibsta), 16).toUpper() + QStringLiteral(" <")
        + names + '>';
}

QString iberrLiteral(int ibsta, int iberr) {
    // A number that is not negative gets an extra blank in the place of the sign.
    if (!(ibsta & ERR))
        return kCrLf + QStringLiteral("No error, iberr = ") + (iberr < 0 ? QString() : QStringLiteral(" "))
            + QString::number(iberr);
    for (const Name &n : kErrors)
        if (n.bit == iberr)
            return kCrLf + QLatin1String(n.text);
    return QString();
}

QString ibcntLiteral(int ibcnt) {
    return kCrLf + QStringLiteral("ibcnt = 0x") + QString::number(quint16(ibcnt), 16).toUpper();
}

} // namespace kx::gpib
