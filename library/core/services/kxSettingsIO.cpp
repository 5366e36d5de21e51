#include "kxSettingsIO.h"

#include "clsSaveLoadSettings.h"
#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "kxCtrlProps.h"
#include "kxTextFile.h"
#include "core/runtime/kxVariant.h"
#include "kxControls.h"
#include "kxError.h"
#include "kxPanelSettings.h"
#include "kxTwips.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QDateTime>
#include <QSignalBlocker>
#include <QHash>
#include <QLocale>
#include <QMetaMethod>
#include <QPointer>

#include <algorithm>
#include <functional>

namespace {

const QString kQuote = QStringLiteral("\"");
using kx::kCrLf;

using kx::errObjectNotSet;
using kx::errPathFileAccess;

// Errors of the reader's own.
enum LoadError : long {
    errSyntax = 1001,
    errValueMismatch = 1002,
    errUnsupported = 1003,
    errFileId = 1004,
    errNameMismatch = 1005,
    errHeader = 1006,
};

QString describe(long n) {
    switch (n) {
    case errSyntax: return QStringLiteral("Syntax error");
    case errValueMismatch: return QStringLiteral("Minor value mismatch");
    case errUnsupported: return QStringLiteral("Unsupported property/syntax");
    case errFileId: return QStringLiteral("File ID mismatch");
    case errNameMismatch: return QStringLiteral("Form name mismatch");
    case errHeader: return QStringLiteral("Name or Caption missing");
    default: return kx::Error::runtimeDescription(n);
    }
}

[[noreturn]] void raise(long n) { throw kx::Error(n, describe(n), QStringLiteral("clsSaveLoadSettings")); }

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Whether kx::listClear takes the control: the others lack Clear, which the
// reader passes over without a word, so it is not asked of them at all.
bool hasList(const QObject *ctl) { return qobject_cast<const QComboBox *>(ctl) || qobject_cast<const QListWidget *>(ctl); }

// A restored list item selects nothing: a combo box makes the first item added
// to it current by itself, and that would run the list's click (writing the box
// the list serves) before the block's own ListIndex line says what is selected.
void addRestoredItem(QObject *ctl, const QString &text) {
    auto *combo = qobject_cast<QComboBox *>(ctl);
    if (!combo || combo->count() > 0) {
        kx::listAddItem(ctl, text);
        return;
    }
    const QString shown = combo->currentText();
    const QSignalBlocker quiet(combo);
    kx::listAddItem(combo, text);
    combo->setCurrentIndex(-1);
    if (combo->isEditable())
        combo->setEditText(shown);
}

// Everything after the first "=", so a caption or text holding "=" reads back whole.
// `eq` is where the line's first "=" is, -1 without one.
QString valueOf(const QString &line, qsizetype eq) {
    return eq < 0 ? QString() : UtiLib::BlanksTrimmed(QStringView(line).sliced(eq + 1)).toString();
}
QString valueOf(const QString &line) { return valueOf(line, line.indexOf(QLatin1Char('='))); }

// Whether key.toUpper() is `word`, a word in upper-case ASCII. A key in ASCII
// is compared in place; any other goes through toUpper, which may change its
// length.
bool upperIs(const QString &key, bool asciiKey, QLatin1StringView word) {
    if (asciiKey)
        return UtiLib::SameWord(key, word);
    return key.toUpper() == word;
}

// The text between the value's first two quotes, trimmed of blanks, as
// UtiLib::TextParser(value, "\"", 2) reads it. A list item's value is nothing
// but the quoted text, which is read here without the general parser's scans.
QString quotedField(const QString &value) {
    const qsizetype n = value.size();
    if (n >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"')
        && value.indexOf(QLatin1Char('"'), 1) == n - 1)
        return n == 2 ? QString() : UtiLib::TrimBlanks(value.mid(1, n - 2));
    return UtiLib::TextParser(value, kQuote, 2);
}

// A property value in the system's default text form.
QString formatValue(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: return QLocale::c().toString(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

// The character that an older writer put in place of one the code page lacks.
constexpr char16_t kSubstitute = 0x1A;

// A text from the file as the control would take it: "True"/"False" become flags,
// anything else stays text for the control to convert.
QVariant fileValue(const QString &text) {
    if (UtiLib::SameWord(text, QLatin1StringView("True")))
        return true;
    if (UtiLib::SameWord(text, QLatin1StringView("False")))
        return false;
    return text;
}

// A list item's or array member's number as every writer puts it: up to
// seven decimal digits, which any of the general number readers reads as
// the same whole number. -1 for any other text.
long plainIndex(QStringView text) { return long(UtiLib::PlainDigits(text, 7).value_or(-1)); }

// The number of an ".ItemData(n)" key, as XValEng reads it.
long itemIndex(QStringView idx) {
    const long n = plainIndex(idx);
    return n >= 0 ? n : kx::toLong(UtiLib::XValEng(idx.toString()));
}

} // namespace

const QString &kxSettingsIO::fileId() {
    static const QString id = QStringLiteral("[kxLib Form Settings Configuration File]");
    return id;
}

QVariant kxSettingsIO::StripLineComment(QString &line) {
    // Without an apostrophe nothing is cut off: the line is only trimmed, as
    // the field parser below would trim it.
    if (!line.contains(QLatin1Char('\''))) {
        const QString trimmed = UtiLib::TrimBlanks(line);
        line = trimmed.isEmpty() ? QString() : trimmed;
        return line;
    }
    const qsizetype q = line.indexOf(QLatin1Char('"')) + 1;
    const qsizetype a = line.indexOf(QLatin1Char('\'')) + 1;
    if (!(q > 0 && a > q))
        line = UtiLib::TextParser(line, QStringLiteral("'"), 1);
    return line;
}

// ---- Writer ------------------------------------------------------------------------

qint16 kxSettingsIO::save(clsSaveLoadSettings &s, const QString &path, const QVariant &items) {
    auto logError = [&](long n, const QString &desc) {
        s.m_lastError = desc;
        GlobalLogEntry(QStringLiteral("Save Settings: ERROR (%1:%2) - file name: %3").arg(n).arg(desc, path));
    };
    QWidget *form = s.m_form;
    if (!form) {
        logError(errObjectNotSet, describe(errObjectNotSet));
        return qint16(errObjectNotSet);
    }

    kxSettingsFile fh;
    fh.writeLine(fileId());
    fh.writeLine(QStringLiteral("'File written: ")
                 + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\''));
    fh.writeLine(QStringLiteral("'This file stores configuration/settings of most Conrol objects of a Form in a file'"));
    fh.writeLine(QStringLiteral("'It can be reloaded by the appopriate Form to reproduce the state of the Controls'"));
    fh.writeLine(QStringLiteral("Name=") + form->objectName());
    fh.writeLine(QStringLiteral("Caption=") + kQuote + form->windowTitle() + kQuote);
    fh.writeLine(QString());

    QList<QObject *> controls;
    if (!items.isValid()) {
        controls = kx::formControls(form);
    } else {
        const QVariantList list = items.typeId() == QMetaType::QVariantList ? items.toList() : QVariantList{items};
        for (const QVariant &it : list) {
            // An element that is a control array contributes its members in order.
            if (it.metaType() == QMetaType::fromType<QList<QObject *>>())
                controls += it.value<QList<QObject *>>();
            else if (QObject *o = it.value<QObject *>())
                controls << o;
        }
    }

    // A line is written only when its property can be read; a control that lacks
    // it is no error worth a log line.
    auto tryLine = [&](const std::function<QString()> &make) {
        try {
            fh.writeLine(make());
        } catch (const kx::Error &e) {
            static const long silent[] = {92, kx::errNotAnArray, 381, 393, kx::errNoSuchMember, 6160};
            if (std::find(std::begin(silent), std::end(silent), e.number()) == std::end(silent))
                logError(e.number(), e.description());
        }
    };

    for (QObject *ctl : controls) {
        if (!ctl)
            continue;
        const kx::CtrlKind kind = kx::ctrlKind(ctl);
        if (kind == kx::CtrlKind::CommandButton)
            continue;
        const QString name = ctl->objectName();
        if (ctl->inherits("QChartView") || name.startsWith(QLatin1String("dgr"), Qt::CaseInsensitive)) {
            QVariant obj = QVariant::fromValue(ctl);
            QString dir = QStringLiteral("SAVE");
            emit s.HandleUnknownObject(fh, obj, dir);
            continue;
        }
        QString msg = QStringLiteral("Saving ") + name;
        emit s.Progress(msg);
        fh.writeLine(kx::isCtrlArray(ctl) ? QStringLiteral("[%1(%2)]").arg(name).arg(kx::ctrlIndex(ctl))
                                          : QStringLiteral("[%1]").arg(name));
        if (kx::hasCtrlProperty(ctl, QStringLiteral("ListCount"))) {
            const int n = kx::listCount(ctl);
            for (int i = 0; i < n; ++i) {
                tryLine([&] {
                    return QStringLiteral(".List(%1) = ").arg(i) + kQuote
                           + kx::getCtrlProperty(ctl, QStringLiteral("List"), i).toString() + kQuote;
                });
                tryLine([&] {
                    return QStringLiteral(".ItemData(%1) = ").arg(i) + kQuote
                           + formatValue(kx::getCtrlProperty(ctl, QStringLiteral("ItemData"), i)) + kQuote;
                });
            }
        }
        // A property the control lacks is passed over here rather than raised
        // and caught: most controls lack most of the properties below.
        auto quoted = [&](const char *prop) {
            if (!kx::hasCtrlProperty(ctl, QLatin1String(prop)))
                return;
            tryLine([&] {
                return QLatin1String(prop) + QLatin1Char('=') + kQuote
                       + kx::getCtrlProperty(ctl, QLatin1String(prop)).toString() + kQuote;
            });
        };
        auto plain = [&](const char *prop) {
            if (!kx::hasCtrlProperty(ctl, QLatin1String(prop)))
                return;
            tryLine([&] {
                return QLatin1String(prop) + QLatin1Char('=')
                       + formatValue(kx::getCtrlProperty(ctl, QLatin1String(prop)));
            });
        };
        quoted("Caption");
        quoted("ToolTipText");
        plain("Value");
        auto *chooser = qobject_cast<QComboBox *>(ctl);
        const QString kept = chooser ? kx::keptChoice(chooser) : QString();
        if (kept.isNull()) {
            quoted("Text");
            plain("ListIndex");
        } else {
            fh.writeLine(QStringLiteral("Text=") + kQuote + kept + kQuote);
            fh.writeLine(QStringLiteral("ListIndex=%1").arg(chooser->findText(kept, Qt::MatchFixedString)));
        }
        plain("Enabled");
        plain("Checked");
        plain("Visible");
        fh.writeLine(QString());
    }

    const kx::TextFileResult r = kx::writeAnsiFileAtomic(path, kx::joinLines(fh.lines(), true));
    if (!r.ok) {
        // Nothing was written and the previous file, if any, is untouched.
        logError(errPathFileAccess, describe(errPathFileAccess) + QStringLiteral(" (") + r.error + QLatin1Char(')'));
        return qint16(errPathFileAccess);
    }
    s.m_lastSaved = path;
    s.m_lastError.clear();
    return 0;
}

// ---- Reader ------------------------------------------------------------------------

namespace {

struct LoadEnded {
    long number;
};

// Notes whether any object gained a child while a load runs: a handler of a
// restored value may build controls that later sections name.
class ChildWatch : public QObject {
public:
    ChildWatch() {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }
    ~ChildWatch() override {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }
    bool childAdded = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::ChildAdded)
            childAdded = true;
        return false;
    }
};

class Reader {
public:
    Reader(QString &lastError, qint16 &lineNoField, QWidget *form, QString path)
        : m_lastError(lastError), m_lineNoField(lineNoField), m_form(form), m_path(std::move(path)) {}

    // Returns 0 when the end of the file was reached, else the number that ended the load.
    long run(bool restorePos, const std::function<void(kxSettingsFile &, QVariant &, QString &)> &handOver,
             const std::function<void(QString &)> &progress);

private:
    QString next() {
        QString l = m_fh.readLine();
        ++m_lineNo;
        m_lineNoField = qint16(qMin(m_lineNo, 32767));
        return l;
    }
    // Reads at least one line, then up to a section line or the end of the file.
    void skipBlock() {
        do
            m_held = next();
        while (!m_held.startsWith(QLatin1Char('[')) && !m_fh.atEnd());
    }
    // Logs the error as the reader's table says; false when it ends the load.
    bool report(const kx::Error &e);
    void log(const QString &text) { GlobalLogEntry(text); }
    QString onLine() const { return QStringLiteral("on line %1").arg(m_lineNo); }
    void headerLine(bool restorePos, bool &nameSeen, bool &captionSeen);
    void applyBlock(const std::function<void(QString &)> &progress);
    void applyLine(const std::function<void(QString &)> &progress);
    // Runs one step; an error that lets the load go on is reported and swallowed.
    template <typename F>
    void step(F &&f) {
        try {
            f();
        } catch (const kx::Error &e) {
            if (!report(e))
                throw LoadEnded{e.number()};
        }
    }

    // A control as the walk found it, with its place in an array.
    struct Named {
        QPointer<QObject> ctl;
        bool inArray;
        int index;
    };
    // The window's controls of that name in the window's order. The table is
    // built by one walk of the window; a name or array member it lacks is
    // looked for again only when objects were added to the window since.
    QList<Named> controlsNamed(const QString &name, int index);
    void walkForm();

    QString &m_lastError;
    qint16 &m_lineNoField;
    QWidget *m_form;
    QHash<QString, QList<Named>> m_byName;
    bool m_walked = false;
    ChildWatch m_childWatch;
    QString m_path;
    kxSettingsFile m_fh;
    QString m_held;
    QObject *m_ctl = nullptr;
    int m_lineNo = 0;
};

void Reader::walkForm() {
    m_byName.clear();
    for (QObject *c : kx::formControls(m_form)) {
        bool inArray = false;
        const int index = kx::ctrlIndex(c, &inArray);
        m_byName[c->objectName().toCaseFolded()].append({c, inArray, index});
    }
    m_walked = true;
    m_childWatch.childAdded = false;
}

QList<Reader::Named> Reader::controlsNamed(const QString &name, int index) {
    if (!m_walked)
        walkForm();
    const QString key = name.toCaseFolded();
    if (m_childWatch.childAdded) {
        const auto found = m_byName.constFind(key);
        const bool matches = found != m_byName.cend() && std::any_of(found->cbegin(), found->cend(), [&](const Named &n) {
            return n.ctl && (!n.inArray || (index >= 0 && n.index == index));
        });
        if (!matches)
            walkForm();
    }
    return m_byName.value(key);
}

bool Reader::report(const kx::Error &e) {
    const long n = e.number();
    m_lastError = e.description();
    const QString inFile = QStringLiteral(" - in file ") + m_path + onLine();
    const QString other = QStringLiteral("Load Settings: ERROR (%1:%2) - file name: %3").arg(n).arg(e.description(), m_path);
    switch (n) {
    case errSyntax:
        log(QStringLiteral("Load Settings: ERROR: Syntax error") + inFile);
        m_lastError = describe(n);
        return false;
    case errValueMismatch:
        log(QStringLiteral("Load Settings: WARNING: Value mismatch") + inFile);
        m_lastError = describe(n);
        return true;
    case errUnsupported:
        log(QStringLiteral("Load Settings: WARNING: Unsupported property/syntax") + inFile);
        m_lastError = describe(n);
        return true;
    case errFileId:
        log(QStringLiteral("Load Settings: ERROR: File ID mismatch (not a kxLib Settings Configuration File) - file ")
            + m_path + onLine());
        m_lastError = describe(n);
        return false;
    case errNameMismatch:
        log(QStringLiteral("Load Settings: ERROR: Name mismatch (the configuration file cannot be used by this form) - file ")
            + m_path + onLine());
        m_lastError = describe(n);
        return false;
    case errHeader:
        log(QStringLiteral("Load Settings: ERROR: The file cannot be identified (corrupted header) - file ") + m_path);
        m_lastError = describe(n);
        return false;
    case kx::errTypeMismatch:
        log(QStringLiteral("Load Settings: WARNING: Type mismatch") + inFile);
        return true;
    case kx::errReadOnlyProperty:
        log(QStringLiteral("Load Settings: WARNING: ") + e.description() + QStringLiteral(" - file ") + m_path);
        return true;
    case kx::errBadFileNameOrNumber:
    case kx::errFileNotFound:
    case errPathFileAccess:
    case errObjectNotSet:
        log(other);
        return false;
    case kx::errInputPastEnd:
        log(QStringLiteral("Load Settings: ERROR: File empty (File does not contain any useful data) - file ") + m_path);
        return false;
    case kx::errNotAnArray:
    case 393:
    case kx::errNoSuchMember:
        return true;
    default:
        // Without a control in hand (the header) the line number stands in for its name.
        log(other + kCrLf + (m_ctl ? m_ctl->objectName() + QLatin1Char('.') + m_held : onLine() + QStringLiteral(": ") + m_held));
        return true;
    }
}

void Reader::headerLine(bool restorePos, bool &nameSeen, bool &captionSeen) {
    QString line = m_held;
    kxSettingsIO::StripLineComment(line);
    if (line.isEmpty())
        return;
    const QString key = UtiLib::TextParser(line, QStringLiteral("="), 1).toUpper();
    const QString value = valueOf(line);
    if (key == QLatin1String("NAME")) {
        if (!same(value, m_form->objectName()))
            raise(errNameMismatch);
        nameSeen = true;
    } else if (key == QLatin1String("CAPTION")) {
        captionSeen = true;  // the window's own caption stays
    } else if (key == QLatin1String("POSITION")) {
        if (restorePos) {
            const double left = UtiLib::LeadingNumberReading(UtiLib::TextParser(value, QStringLiteral(","), 1));
            const double top = UtiLib::LeadingNumberReading(UtiLib::TextParser(value, QStringLiteral(","), 2));
            // A position far off any screen is still a position, not an overflow.
            const auto twips = [](double v) { return kx::toLong(qBound(-1.0e8, v, 1.0e8)); };
            m_form->move(kx::twipsToPixels(twips(left)), kx::twipsToPixels(twips(top)));
        }
    } else {
        raise(line.contains(QLatin1Char('=')) ? errUnsupported : errSyntax);
    }
}

void Reader::applyLine(const std::function<void(QString &)> &progress) {
    const QString line = m_held;
    // The text before the first "=" (all of it without one), trimmed of blanks.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = UtiLib::BlanksTrimmed(eq < 0 ? QStringView(line) : QStringView(line).first(eq)).toString();
    QString value = valueOf(line, eq);
    if (progress) {
        QString msg = QStringLiteral("Loading ") + m_ctl->objectName() + QLatin1Char('.') + key + QLatin1Char('=') + value;
        progress(msg);
    }
    if (value.startsWith(u'"') && !QStringView(value).sliced(1).contains(u'"')) {
        // A text with line breaks goes on up to the line that closes its quote.
        for (;;) {
            const QString more = next();
            value += kCrLf + more;
            if (more.contains(kQuote))
                break;
        }
    }
    const bool asciiKey = QtPrivate::isAscii(QStringView(key));
    const auto keyIs = [&](const char *word) { return upperIs(key, asciiKey, QLatin1StringView(word)); };
    auto *chooser = kx::keepsChoice(m_ctl) ? qobject_cast<QComboBox *>(m_ctl) : nullptr;
    if (keyIs("CAPTION") || keyIs("TOOLTIPTEXT") || keyIs("TEXT")) {
        const QString inner = value.size() >= 2 ? value.mid(1, value.size() - 2) : QString();
        // A text that lost characters to the code page: the control keeps its own.
        if (inner.contains(QChar(kSubstitute)))
            return;
        if (chooser && keyIs("TEXT") && !inner.isEmpty()) {
            // The choice stays, also when the list lacks it and the box can show none of it.
            kx::setKeptChoice(chooser, inner);
            if (chooser->findText(inner, Qt::MatchFixedString) < 0)
                return;
        }
        kx::setCtrlProperty(m_ctl, key, inner);
    } else if (keyIs("VALUE") || keyIs("ENABLED") || keyIs("CHECKED") || keyIs("VISIBLE")) {
        kx::setCtrlProperty(m_ctl, key, fileValue(value));
    } else if (keyIs("LISTINDEX")) {
        const double index = UtiLib::LeadingNumberReading(value);
        // Kept before it is applied: the box's handler may show another entry.
        if (chooser && index > -1 && index < chooser->count()) {
            const long i = kx::toLong(index);
            if (i >= 0 && i < chooser->count())
                kx::setKeptChoice(chooser, chooser->itemText(int(i)));
        }
        kx::setCtrlProperty(m_ctl, key, index);
    } else {
        const qsizetype open = key.indexOf(QLatin1Char('('));
        const QStringView prop = UtiLib::BlanksTrimmed(open < 0 ? QStringView(key) : QStringView(key).first(open));
        if (UtiLib::SameWord(prop, QLatin1StringView(".List"))) {
            // Items are appended in file order; the index in the key is not used.
            addRestoredItem(m_ctl, quotedField(value));
        } else if (UtiLib::SameWord(prop, QLatin1StringView(".ItemData"))) {
            const qsizetype close = key.indexOf(QLatin1Char(')'), open + 1);
            const QStringView idx = open < 0 ? QStringView()
                                             : QStringView(key).sliced(open + 1, (close < 0 ? key.size() : close) - open - 1);
            kx::setCtrlProperty(m_ctl, QStringLiteral("ItemData"), quotedField(value), itemIndex(idx));
        } else {
            // An unknown key only warns: its value is not forced into the control.
            raise(line.contains(QLatin1Char('=')) ? errUnsupported : errSyntax);
        }
    }
}

void Reader::applyBlock(const std::function<void(QString &)> &progress) {
    // Only the block's first line is comment-stripped.
    do {
        m_held = next();
        kxSettingsIO::StripLineComment(m_held);
    } while (m_held.isEmpty());
    while (!m_held.startsWith(QLatin1Char('['))) {
        // The file's last line is applied too, trailing empty line or not.
        if (!(m_fh.atEnd() && UtiLib::TrimBlanks(m_held).isEmpty()))
            step([&] { applyLine(progress); });
        if (m_fh.atEnd())
            return;
        m_held = next();
        while (m_held.isEmpty() && !m_fh.atEnd())
            m_held = next();
    }
}

long Reader::run(bool restorePos, const std::function<void(kxSettingsFile &, QVariant &, QString &)> &handOver,
                 const std::function<void(QString &)> &progress) {
    try {
        if (!m_form)
            raise(errObjectNotSet);
        if (m_path.isEmpty())
            raise(kx::errBadFileNameOrNumber);
        kx::TextFileResult r;
        const QString text = kx::readAnsiFile(m_path, &r);
        // Only a file that is not there is not found; one that cannot be reached says why.
        if (r.missing)
            raise(kx::errFileNotFound);
        if (!r.ok)
            throw kx::Error(errPathFileAccess, describe(errPathFileAccess) + QStringLiteral(" (") + r.error + QLatin1Char(')'),
                            QStringLiteral("clsSaveLoadSettings"));
        m_fh = kxSettingsFile(kx::splitLines(text));

        m_held = next();
        if (!same(m_held, kxSettingsIO::fileId()))
            raise(errFileId);

        bool nameSeen = false, captionSeen = false;
        m_held = next();
        while (!m_held.startsWith(QLatin1Char('['))) {
            step([&] { headerLine(restorePos, nameSeen, captionSeen); });
            m_held = next();
        }
        if (!(nameSeen && captionSeen))
            raise(errHeader);

        for (;;) {
            // Section lines are taken as they stand: nothing may follow the "]".
            if (!(m_held.startsWith(QLatin1Char('[')) && m_held.endsWith(QLatin1Char(']'))))
                raise(errSyntax);
            const QString inner = m_held.mid(1, m_held.size() - 2);
            QString name = inner;
            int index = -1;
            const qsizetype open = inner.indexOf(QLatin1Char('('));
            if (inner.endsWith(QLatin1Char(')')) && open >= 0) {
                const QStringView number = QStringView(inner).sliced(open + 1, inner.size() - open - 2);
                index = plainIndex(number);
                if (index < 0)
                    index = kx::toLong(UtiLib::LeadingNumberReading(number.toString()));
                name = UtiLib::TrimBlanks(inner.left(open));
            }

            if (m_held.startsWith(QLatin1String("[#"))) {
                QVariant section = m_held;
                QString dir = QStringLiteral("LOAD");
                handOver(m_fh, section, dir);
                skipBlock();
            } else {
                QObject *match = nullptr;
                for (const Named &n : controlsNamed(name, index)) {
                    const bool inArray = n.inArray;
                    const bool isMember = inArray && n.index == index;
                    // Another member of the array: neither emptied nor matched.
                    if (inArray && !isMember && index != -1)
                        continue;
                    QObject *c = n.ctl;
                    // A handler run by an earlier line may have deleted or renamed it.
                    if (!c || !same(c->objectName(), name))
                        continue;
                    if ((index == -1 || isMember || !inArray) && hasList(c))
                        step([&] { kx::listClear(c); });
                    if (!inArray || (index >= 0 && isMember)) {
                        match = c;
                        break;
                    }
                }
                if (match) {
                    m_ctl = match;
                    applyBlock(progress);
                    m_ctl = nullptr;
                } else {
                    log(QStringLiteral("Load Settings: ERROR: No such device(The device of the specified name does not exist: ")
                        + name + QStringLiteral(") - in file ") + m_path + onLine());
                    skipBlock();
                }
            }
            if (m_fh.atEnd())
                break;
        }
    } catch (const LoadEnded &e) {
        return e.number;
    } catch (const kx::Error &e) {
        report(e);
        return e.number();
    }
    return 0;
}

} // namespace

qint16 kxSettingsIO::load(clsSaveLoadSettings &s, const QString &path, bool restoreWPos) {
    Reader reader(s.m_lastError, s.m_lineNo, s.m_form, path);
    // The progress text of every line is made only for someone who listens.
    std::function<void(QString &)> progress;
    if (s.isSignalConnected(QMetaMethod::fromSignal(&clsSaveLoadSettings::Progress)))
        progress = [&s](QString &msg) { emit s.Progress(msg); };
    const long n = reader.run(
        restoreWPos,
        [&s](kxSettingsFile &fh, QVariant &obj, QString &dir) { emit s.HandleUnknownObject(fh, obj, dir); },
        progress);
    if (n != 0)
        return qint16(n);
    s.m_lastLoaded = path;
    s.m_lastError.clear();
    return 0;
}
