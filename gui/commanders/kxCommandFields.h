#pragma once
// The command fields of a commander window, for both commanders. A field is a
// scroll bar scrCmd(i), whose value a command sends, and a text box txtCmd(i)
// showing it in hex, where the user types a value and commits it with Enter.
// The rules that keep the two in step (show, commit, apply), the coupled
// position group, the colours, the re-entrance guards and the OTP address and
// data boxes live here, driven by a table of field specs that
// each commander supplies. Handlers hang on signals that also fire on writes
// made by code, so a value restored from a settings file or written by the
// instrument link runs the same rules as the user's.
//
// A box is red while its text is not what its command uses, and black
// otherwise. Where the command takes a bar or a list's entry, the box's text
// must name that value; where it takes the box's own text, the text must be one
// the command sends as typed, read as the command reads it. The colour follows
// whenever any of them changes, whoever changed it: the user's typing, a rule
// of the window, a list filled by code or a settings file.
#include <QEvent>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;

namespace kx {
class Error;
}

namespace kxgui {

// How the apply rule carries a field's text into its bar, and how the show rule
// writes the bar's value.
enum class FieldRule {
    Mask,            // text = Hex(value And mask), bar = that value
    SecurePosition,  // range, width and mask follow the narrow state (N1A)
    PositionHigh,    // high byte of the coupled position group
    PositionLow,     // low byte of the group
    Position,        // the group's whole 16-bit position; the bar holds half of it
    HalfPosition,    // a position of its own: the bar holds half, shown as 4 digits
};

struct FieldSpec {
    int index;             // 1000 * field number + command byte
    const char *caption;   // its label
    const char *toolTip;
    int maximum;           // bar range 0..maximum
    const char *initial;   // text when the window loads
    int width;             // digits the show rule writes
    FieldRule rule = FieldRule::Mask;
    int mask = 255;
    int narrowMaximum = -1;  // SecurePosition while narrow
    int narrowWidth = -1;
    int labelIndex = -1;     // index of its label lblCmd; -1: the field's own index
};

class CommandFields : public QObject {
    Q_OBJECT
public:
    // form: the window the fields live on; its objectName is the source of the
    // errors the commit handlers report.
    explicit CommandFields(QWidget *form);

    // ---- Building ---------------------------------------------------------------
    // Creates lblCmd, txtCmd(i) and scrCmd(i) of the described field under parent, placed in
    // row `row` of grid (columns 0, 1, 2 from `column` on) when grid is given.
    void addField(const FieldSpec &spec, QWidget *parent, QGridLayout *grid = nullptr, int row = 0, int column = 0);
    // An answer box: a txtCmd without a bar. Enter and clicks leave its text
    // alone; no command reads it, so it is never red.
    QLineEdit *addAnswer(int index, QWidget *parent);
    struct OtpBoxes {
        QLineEdit *address;  // txtOTPAdr(i): two hex digits
        QComboBox *list;     // cmbOTPAdr(i): editable, an entry per cell "0".."7" (or "9")
        QLineEdit *data;     // txtCmdData(i): sent as typed, Enter changes nothing
    };
    // Where the OTP commands of a window take the address from: the list's
    // text, or the address box's text as typed.
    enum class OtpAddressFrom { List, Box };
    OtpBoxes addOtp(int index, QWidget *parent, OtpAddressFrom from);
    // Refills cmbOTPAdr(i) with the addresses "0" to count - 1 and selects none:
    // no list click runs, so txtOTPAdr(i) keeps its address and the list its text.
    // The commands take those count cells only.
    void setOtpAddresses(int index, int count);
    // An address box whose list's selected entry is the address its commands
    // use (the I2C address box and its list of decimal entries, base 10): red
    // while the box's hex text names another address. A settings file gives it
    // back as it left it, as it does a field's text. The window handles its
    // Enter and the list's picks.
    void addListedAddress(QLineEdit *box, QComboBox *list, int listBase);
    // A write of a window's own rule into a box (a list's click writing the I2C
    // address box): during a restore it is not the text the file gives.
    void setRuleText(QLineEdit *box, const QString &text);
    // An address box and its drop-down list of two-digit hex entries (the LIN
    // address boxes): the list's selection writes the box; Enter pads the box
    // to two digits and selects the entry it names (letters in either case),
    // or shows the error box ending in `handler` (e.g. "txtLiNAdr_KeyPress()")
    // when no entry matches, leaving the box as typed.
    void addAddressList(QLineEdit *box, QComboBox *list, const QString &handler);
    // Ctrl+C copies a txtCmd box's whole text, Ctrl+V replaces its whole text
    // with the clipboard's (committing nothing), a double click
    // selects the whole text (the LIN commander's boxes).
    void setWholeTextKeys(bool on) { m_wholeTextKeys = on; }

    // ---- What command handlers use -------------------------------------------------
    bool hasField(int index) const { return m_fields.contains(index); }
    const FieldSpec *spec(int index) const;
    QScrollBar *bar(int index) const;
    QLineEdit *text(int index) const;   // fields and answer boxes
    QLabel *label(int index) const;
    int value(int index) const;
    // Writes a bar from code; the show rule follows.
    void setValue(int index, int value);
    // Whether a field's text reads the value its command sends: its bar's, the
    // position bars', or, where the command sends the text, the text itself.
    bool showsSentValue(int index) const;
    OtpBoxes otp(int index) const { return m_otp.value(index); }

    // The narrow state (N1A): sets each secure-position bar to 0, then its range.
    bool narrow() const { return m_narrow; }
    void setNarrow(bool on);

    // Whether a box shows red: its text names another value than the one its
    // command uses.
    static bool isRed(const QWidget *box);

    // ---- Settings files ---------------------------------------------------------------
    // Between these two a settings file is restored into the window. A field,
    // an address box and an OTP address box end with the text the file gives
    // them: a bar restored after its text (or a coupled bar) shows its own
    // value there, and a list restored after its box writes its entry there,
    // either of which would undo a text the user left without Enter.
    void beginRestore();
    void endRestore();

    // ---- Handlers (also called by other rules, as the user's key or click) ------------
    // Only KeyAscii 13 acts: the field's text is normalised and applied.
    void txtCmd_KeyPress(int index, int keyAscii);
    // Applies the text to the bar; a value the bar cannot take is refused and the
    // text shows the bar's value again.
    void txtCmd_Click(int index);
    // Shows the bar's value in the text again, as a refused value does.
    void reshowValue(int index);
    void txtOTPAdr_KeyPress(int index, int keyAscii);
    // Enter (13) in an address box of addAddressList.
    void addressKeyPress(QLineEdit *box, int keyAscii);

signals:
    // A field's bar changed (after its show rule ran).
    void valueChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field {
        FieldSpec spec;
        QPointer<QScrollBar> bar;
        QPointer<QLineEdit> text;
        QPointer<QLabel> label;
    };

    void scrCmd_Change(int index);
    void txtOTPAdr_Change(int index);
    void cmbOTPAdr_Click(int index);
    // Returns false when the bar cannot take the value (the texts then show the
    // bars again); commit turns that into the handler's error.
    bool apply(int index);
    void reshow(int index);
    void writeText(int index, const QString &text);
    void writeBar(int index, int value);
    int fieldIndexOf(FieldRule rule) const;
    int widthOf(const Field &f) const;
    int maximumOf(const Field &f) const;
    void reportCommitError(const kx::Error &e, const QString &handler);
    bool wholeTextKey(QLineEdit *box, QEvent *event);
    // The events wholeTextKey may take.
    static bool isWholeTextKeyEvent(QEvent::Type type);
    void addressListClick(QLineEdit *box);

    struct AddressList {
        QPointer<QComboBox> list;
        QString handler;
    };
    QMap<QLineEdit *, AddressList> m_addressLists;

    // ---- Colours ------------------------------------------------------------------
    // What a box's text is compared with.
    enum class Compared {
        Field,       // what its command sends of it (showsSentValue)
        Address,     // its list's selected entry, read in the list's base
        OtpAddress,     // its list's text, which the commands read (a cell the list offers)
        OtpAddressBox,  // itself: a cell the list offers, which the commands take as typed
        OtpData,     // itself: a byte the commands take as typed
    };
    struct Colour {
        Compared compared = Compared::Field;
        int index = 0;             // of the field or the OTP command
        QPointer<QComboBox> list;  // Address
        int listBase = 16;         // Address
    };
    // The box takes its colour from now on, at every change of its text.
    void watchColour(QLineEdit *box, const Colour &colour);
    // Whether the box's text names the value its command uses.
    bool showsUsedValue(const QLineEdit *box, const Colour &colour) const;
    // The box red or black by showsUsedValue.
    void showColour(QLineEdit *box);
    void showFieldColour(int index);
    void showColours();
    QHash<QLineEdit *, Colour> m_colours;
    bool m_wholeTextKeys = false;
    bool m_inAddressKey = false, m_inAddressClick = false;

    QWidget *m_form;
    QMap<int, Field> m_fields;
    QMap<int, QPointer<QLineEdit>> m_answers;
    // The OTP commands take the cells their list offers.
    QMap<int, OtpBoxes> m_otp;
    bool m_narrow = false;

    // One guard per handler, and the flag the coupled writes raise.
    bool m_inShow = false, m_inCommit = false, m_inApply = false;
    bool m_inOtpChange = false, m_inOtpClick = false, m_inOtpKey = false;
    bool m_coupled = false;

    // Whether a text written now comes from a rule of the window, not from a file.
    bool ruleWriting() const;
    // Notes the texts a restore writes into the box, but for the rules' own.
    void trackRestoredText(QLineEdit *box);

    bool m_restoring = false;
    int m_ruleWrites = 0;
    struct RestoredText {
        QPointer<QLineEdit> box;
        QString text;
    };
    QMap<QLineEdit *, RestoredText> m_restoredTexts;  // the file's texts, by box
};

} // namespace kxgui
