#pragma once
// The items and lines of a device configuration file (".kxD"). A line is one
// statement of comma-separated items ended by CR LF: a text in double quotes
// (a double quote inside it doubled), a Boolean as #TRUE# or #FALSE#, a number
// with "." as its decimal mark, Empty as nothing.
//
// A CR or LF inside a text is written "#CR#" or "#LF#" between a quote that
// closes the text and one that opens it again ("MEAS:VOLT?"#LF#""), so an item
// never leaves its line, while a file without such characters is the same as
// ever: inside a text a quote is either doubled or closes it. Only the option
// and range lists span several lines, one line per CR LF of the list.
//
// The reader works line by line. A quoted item is one field, commas and colons
// inside it kept; quotes that open and close in the middle of a field (files
// written before quotes were doubled) are dropped, so such files read as they
// always did.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kx::devicefile {

// ---- Writing --------------------------------------------------------------------------

// One item as written: text quoted, Boolean #TRUE#/#FALSE#, number plain, Empty nothing.
QString item(const QVariant &value);
// The items joined with "," and ended by CR LF; no items give the empty line.
QString statement(const QVariantList &items);
// A list text as one quoted item over several lines: each CR LF of the text
// ends a line of the file, the closing quote stands on the line after the
// text's last CR LF; the item and its CR LF end.
QString spanningStatement(const QString &text);

// ---- Reading --------------------------------------------------------------------------

// The fields of one line, quote-aware; blanks around a field (outside its
// quotes) are dropped. An empty line has no fields.
QStringList fields(const QString &line);
// The items of one line as item() wrote them: a quoted field a text, #TRUE# and
// #FALSE# a Boolean, an empty field Empty, a number a number (Double); any
// other field a text.
QVariantList items(const QString &line);
// The first field of a line ("" for an empty line).
QString firstField(const QString &line);

// A line of the file's head: its first item split at the first ":". The key is
// trimmed, the rest kept as written ("" when there is no ":").
struct HeadLine {
    QString key;
    QString rest;
};
HeadLine headLine(const QString &line);

// The lines of a section whose content is one text item spanning several lines
// (options, ranges): each line trimmed, its quotes taken off and its line
// breaks put back, the quote state carried from line to line, commas kept.
class ItemLines {
public:
    QString next(const QString &line);
    void reset() { m_inQuote = false; }

private:
    bool m_inQuote = false;
};

// ---- Conversions of fields (error 13 for a field of the wrong type, 6 for a
// number beyond the type) -----------------------------------------------------------------

// #TRUE#, #FALSE#, True, False (any case) or a number (not 0 is True).
bool toBoolean(const QString &field);
qint16 toInteger(const QString &field);
qint32 toLong(const QString &field);
float toSingle(const QString &field);

// The file's fixed texts.
extern const QString kFormatKey;       // "[kxLib Device Configuration]"
extern const QString kDescriptionKey;  // "[DESCRIPTION]"
extern const QString kColumnsKey;      // "[COLUMNS]"
extern const QString kDataKey;         // "[DATA]"

} // namespace kx::devicefile
