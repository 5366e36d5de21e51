// What the W2TAP window does when the user works its controls: the entry boxes,
// the command buttons, the wait counts, direct bit control, the pin lists,
// hiding, and the WGL recording command.
#include "w2tap/frmW2TAP.h"

#include "core/services/GlobalLogEntry.h"
#include "core/runtime/UtiLib.h"
#include "core/services/kxGlobals.h"
#include "kxTextFile.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxHexText.h"
#include "kxPrompter.h"
#include "kxVariant.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace {

using kx::kCrLf;
const QString kWglFilter = QStringLiteral("WGL Files (*.wgl)|*.wgl|All Files (*.*)|*.*");

// The type test must come first: the cast to QKeyEvent holds only for a key press. Key_Return is
// the main key, Key_Enter the one on the keypad.
bool isEnter(const QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The data box's words: runs of letters and digits, everything else between
// them. Each is hex digits (with an optional trailing "h"), which give two
// digits a byte, or the "xx" of a byte not yet defined. A word that is neither
// ("ZZ", "0x12", "1G") would lose or shift the bytes around it: the first one
// is returned, and the text is no data.
QString firstWordThatIsNoData(const QString &text) {
    qsizetype i = 0;
    while (i < text.size()) {
        if (!text.at(i).isLetterOrNumber()) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && text.at(i).isLetterOrNumber())
            ++i;
        QString word = text.mid(start, i - start);
        if (word.compare(QLatin1String("xx"), Qt::CaseInsensitive) == 0)
            continue;
        // A lone "h" keeps its letter, because of the size test, and is then refused as no hex
        // digit; "1Fh" is checked as "1F".
        if (word.size() > 1 && word.endsWith(QLatin1Char('h'), Qt::CaseInsensitive))
            word.chop(1);
        for (const QChar c : std::as_const(word)) {
            const char16_t u = c.unicode();
            // isLetterOrNumber also accepts letters and digits of other scripts, so the test names
            // the ASCII ranges. The word goes back as typed, suffix included: "1Gh" is reported as
            // "1Gh", not "1G".
            if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
                return text.mid(start, i - start);
        }
    }
    // An empty result means that no word was refused, which is also the answer for an empty text.
    return QString();
}

} // namespace

void frmW2TAP::connectControls() {
    connect(m_cmdAddrRead, &QPushButton::clicked, this, [this] { guardedCommand([this] { AddressRead(); }); });
    connect(m_cmdAddrWrite, &QPushButton::clicked, this, [this] { onAddrWrite(); });
    connect(m_cmdDataRead, &QPushButton::clicked, this, [this] { guardedCommand([this] { ExecDataRead(); }); });
    connect(m_cmdDataWrite, &QPushButton::clicked, this, [this] { onDataWrite(); });
    connect(m_cmdReset, &QPushButton::clicked, this, [this] { guardedCommand([this] { DeviceReset(); }); });
    // activated reports a user's choice, not a change made by code, so onLengthLostFocus calls
    // onLengthClick itself after it has set the text.
    connect(m_cboLength, &QComboBox::activated, this, [this] { onLengthClick(); });
    // textEdited comes only from typing. The setText in applyWaitCount therefore does not run this
    // slot.
    for (QLineEdit *box : {m_txtDRtimeout, m_txtDWtimeout})
        connect(box, &QLineEdit::textEdited, this, [box] { kx::showUnconfirmed(box, true); });
    for (int i = 0; i < 3; ++i)
        connect(m_cmdDBitCtrl[i], &QPushButton::clicked, this, [this, i] { onBitControl(i); });
    // currentIndexChanged also fires when code fills or clears a list, so onPinList must cope with
    // an index of -1 and with no driver.
    for (QComboBox *list : {m_cboTAPC, m_cboTAPDin, m_cboTAPDout, m_cboTAPReset})
        connect(list, &QComboBox::currentIndexChanged, this, [this, list] { onPinList(list); });
    connect(m_mnuHide, &QAction::triggered, this, [this] { onHide(); });
    // triggered is not sent by setChecked, so onWGLFile and onRecordingFailed can change the mark
    // without starting this command again.
    connect(m_mnuWGLFile, &QAction::triggered, this, [this] { onWGLFile(); });
    connect(m_mnuHistLog, &QAction::triggered, this, [this] { onHistLog(); });
    connect(m_chkLogEnable, &QCheckBox::clicked, this, [this] { onLogEnable(); });
    connect(m_chkReadValCheck, &QCheckBox::clicked, this, [this] { onReadValCheck(); });
}

// Runs a command that may throw and turns a kx::Error into a message box, so that it does not
// travel out through Qt's signal delivery. Exceptions of other types pass through.
template <typename F>
void frmW2TAP::guardedCommand(F &&f) {
    try {
        f();
    } catch (const kx::Error &e) {
        errorBox(e.number(), e.description());
    }
}

void frmW2TAP::errorBox(long number, const QString &description) {
    kx::prompter().msgBox(kxGlobals::FormatErrorLine(qint32(number), description), kx::vbCritical,
                          windowTitle() + QStringLiteral(" Error"));
}

bool frmW2TAP::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (watched == m_txtAddr) {
        if (type == QEvent::FocusIn)
            onAddrGotFocus();
        else if (type == QEvent::FocusOut)
            onAddrLostFocus();
        else if (isEnter(event)) {
            // Enter takes the value as leaving the box would, then selects the text as entering it
            // would, while the focus stays where it is. Returning true keeps the key from the box
            // itself.
            onAddrLostFocus();
            onAddrGotFocus();
            return true;
        }
    } else if (watched == m_txtData) {
        if (type == QEvent::FocusIn)
            onDataGotFocus();
        else if (type == QEvent::FocusOut)
            onDataLostFocus();
        else if (isEnter(event)) {
            onDataLostFocus();
            onDataGotFocus();
            return true;
        }
    } else if (watched == m_cboLength || watched == m_cboLength->lineEdit()) {
        // Opening its drop-down is no leaving.
        if (watched == m_cboLength && kx::leavesTheControl(event))
            onLengthLostFocus();
    } else if (watched == m_txtDRtimeout || watched == m_txtDWtimeout) {
        auto *box = static_cast<QLineEdit *>(watched);
        if (type == QEvent::FocusIn)
            box->selectAll();
        else if (isEnter(event)) {
            // A wait count is applied by Enter alone. Leaving the box applies nothing, and the
            // typed text keeps its unconfirmed look.
            applyWaitCount(box, box == m_txtDRtimeout);
            return true;
        }
    } else if (type == QEvent::FocusOut) {
        for (QPushButton *b : m_cmdDBitCtrl)
            if (watched == b) {
                // The two labels show the result of the last bit command, and they go away as soon
                // as any of the bit buttons loses the focus.
                m_lblDataState->hide();
                m_lblBitReceived->hide();
            }
    }
    // Focus events reach this line even when they were handled above, because the control still
    // needs them for its own cursor and drawing.
    return QMainWindow::eventFilter(watched, event);
}

// ---- Address ---------------------------------------------------------------------------

void frmW2TAP::onAddrGotFocus() {
    kx::showUnconfirmed(m_txtAddr, false);
    m_txtAddr->selectAll();
}

void frmW2TAP::onAddrLostFocus() {
    // Starts from the address in force and returns to it when the text is no hex byte, whatever
    // the failed read left in value. SetAddress is called in both cases.
    quint8 value = m_session->address();
    if (!UtiLib::ReadHexByte(m_txtAddr->text(), &value))
        value = m_session->address();
    m_session->SetAddress(value);
}

void frmW2TAP::onAddrWrite() {
    if (m_txtAddr->text().isEmpty()) {
        setStatus(QStringLiteral("Please enter a valid address"));
        m_txtAddr->setFocus();
        return;
    }
    // The byte sent is the session's address, which onAddrLostFocus took from the box; the text
    // itself is only tested for being empty.
    guardedCommand([this] { AddressWrite(m_session->address()); });
}

// ---- Data --------------------------------------------------------------------------------

void frmW2TAP::onDataGotFocus() {
    kx::showUnconfirmed(m_txtData, false);
    const qsizetype at = m_txtData->text().indexOf(QLatin1String("xx"), 0, Qt::CaseInsensitive);
    // Selects the first undefined byte, so that the next typing replaces its two characters.
    if (at >= 0)
        m_txtData->setSelection(int(at), 2);
}

void frmW2TAP::onDataLostFocus() {
    setStatus(QStringLiteral("Data input parsing..."));
    QString text = m_txtData->text();
    // A text with a word that is no byte keeps the bytes defined before and
    // stays as typed; a write then says why it sends nothing.
    const QString refused = firstWordThatIsNoData(text);
    if (!refused.isEmpty()) {
        kx::showUnconfirmed(m_txtData, true);
        setStatus(QStringLiteral("\"%1\" is no hex byte").arg(refused));
        return;
    }
    W2TAPSession &s = *m_session;
    // The parsed bytes go straight into the session's buffer, and the count becomes the number of
    // defined bytes that onDataWrite compares with the length.
    s.setDefinedBytes(UtiLib::HexStreamToBytes(text, s.buffer()));
    // More bytes than the length make the length.
    if (s.definedBytes() > s.transferLength())
        kx::setListText(m_cboLength, QString::number(s.definedBytes()));
    // This only ever raises the length. With length 2 and five bytes typed it becomes 5; with
    // length 8 it stays 8, and onDataWrite holds back until the rest is defined. It must follow
    // the test above, which compares with the old length to decide whether the list needs new
    // text.
    s.setTransferLength(qMax(s.transferLength(), s.definedBytes()));
}

void frmW2TAP::onLengthClick() {
    // The number is bounded to 0..kBufferSize while still 64 bits wide; narrowing to qint16 first
    // could wrap a large entry into a wrong but plausible length.
    m_session->setTransferLength(qint16(qBound(
        qint64(0), qRound64(UtiLib::LeadingNumberReading(m_cboLength->currentText())), qint64(kBufferSize))));
}

void frmW2TAP::onLengthLostFocus() {
    bool ok = false;
    const double typed = QLocale::c().toDouble(m_cboLength->currentText().trimmed(), &ok);
    const qint16 length = m_session->transferLength();
    // Text that is no number, or a number outside the 16-bit range, falls back to the length in
    // force, and so does a negative one below. A number in range but above kBufferSize is cut to
    // it. So 40000 brings back the old length and does not give the maximum.
    qint64 n = ok && typed >= -32768 && typed <= 32767 ? qRound64(typed) : length;
    if (n < 0)
        n = length;
    if (n > kBufferSize)
        n = kBufferSize;
    // The text is set before onLengthClick runs, because that method reads the length back from
    // the list. Setting it even when nothing changed replaces a refused entry with the length in
    // force.
    kx::setListText(m_cboLength, QString::number(n));
    if (n != length)
        onLengthClick();
}

void frmW2TAP::onDataWrite() {
    // The text is checked again because onDataLostFocus leaves the earlier bytes defined when it
    // refuses a word. Without this check those old bytes could be sent while the box shows
    // something else.
    const QString refused = firstWordThatIsNoData(m_txtData->text());
    if (!refused.isEmpty()) {
        // The box lets events run: the window may be gone when it closes.
        const QPointer<frmW2TAP> self(this);
        kx::prompter().msgBox(QStringLiteral("Data: Incorrect data: %1\n\"%2\" is no hex byte")
                                  .arg(m_txtData->text(), refused),
                              kx::vbOKOnly | kx::vbExclamation, windowTitle());
        if (self)
            m_txtData->setFocus();
        return;
    }
    // Sends only when the defined bytes cover the whole length: with length 4 and three bytes
    // defined, the user is sent back to the box.
    if (m_session->definedBytes() >= m_session->transferLength()) {
        guardedCommand([this] { ExecDataWrite(); });
        return;
    }
    if (m_txtData->text().isEmpty())
        m_session->FormatDataInput();
    m_txtData->setFocus();
    // setFocus brings no FocusIn event when the box already has the focus, so the selection of the
    // first "xx" is made here directly.
    onDataGotFocus();
    setStatus(QStringLiteral("Define all the bytes or cut the Number of bytes"));
}

// ---- Wait counts ----------------------------------------------------------------------------

void frmW2TAP::applyWaitCount(QLineEdit *box, bool read) {
    const QString invalid = QStringLiteral("Invalid input (enter a positive value)");
    // The count is read as the leading number, "." its only decimal mark, in
    // every locale; a text that only begins with a number, or has none,
    // changes nothing.
    const QString text = box->text();
    bool allNumber = false;
    const double typed = UtiLib::LeadingNumberReading(text, &allNumber);
    // all_of is true for an empty text too. Blank input is thus refused here, whatever the number
    // reader reports for it.
    const bool blank = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
    });
    if (!allNumber || blank) {
        setStatus(invalid);
        return;
    }
    // The nearest whole number goes to the driver, which keeps it unless it is
    // negative; a fraction then shows as the count the driver took.
    const double whole = kx::roundHalfEven(typed);
    // The range is checked before the casts below, as converting a double that does not fit a
    // qint32 is undefined. Written as a negated "inside" test, it also refuses NaN.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) {
        setStatus(invalid);
        return;
    }
    if (read)
        hw().setDRtimeout(qint32(whole));
    else
        hw().setDWtimeout(qint32(whole));
    // The driver's own value decides the outcome. "150" reads back as 150 and is confirmed. "2.5"
    // is sent as 2, so the box changes to 2, stays marked as unconfirmed and the status reports
    // invalid input.
    const qint32 now = read ? hw().DRtimeout() : hw().DWtimeout();
    if (typed == double(now)) {
        setStatus(read ? QStringLiteral("Data Read time-out set") : QStringLiteral("Data Write time-out set"));
        kx::showUnconfirmed(box, false);
    } else {
        box->setText(QString::number(now));
        kx::showUnconfirmed(box, true);
        setStatus(invalid);
    }
}

// ---- Direct bit control ----------------------------------------------------------------------

void frmW2TAP::onBitControl(int index) {
    guardedCommand([this, index] {
        qint32 state = 0;
        switch (index) {
        case 0: state = hw().SendOneReadBit(); break;
        case 1: state = hw().SendZeroReadBit(); break;
        default: {
            // The received bit is read and shown before the second ReadDin call supplies the
            // state. If that call throws, the bit label is already visible while the state label
            // keeps its former text.
            const qint32 bit = hw().ReadDin(false);
            m_lblBitReceived->setText(bit == 1 ? QStringLiteral("1") : QStringLiteral("0"));
            m_lblBitReceived->show();
            state = hw().ReadDin(true);
            break;
        }
        }
        // Only 1 counts as "H"; every other value the driver returns shows as "L". A kx::Error
        // skips this and ends in guardedCommand.
        m_lblDataState->setText(state == 1 ? QStringLiteral("H") : QStringLiteral("L"));
        m_lblDataState->show();
    });
}

// ---- Pin lists and hiding ---------------------------------------------------------------------

void frmW2TAP::onPinList(QComboBox *list) {
    clsW2TAPhw *driver = m_session->TAPhw();
    if (list->currentIndex() < 0 || !driver)
        return;
    const qint32 signal = list->currentData().toInt();
    // The signal number comes from the item's data, not from its position in the list. The last
    // branch stands for m_cboTAPReset, the only other list that connectControls ties to this
    // method.
    if (list == m_cboTAPC)
        driver->setLPT2TAClk(signal);
    else if (list == m_cboTAPDin)
        driver->setLPT2TADin(signal);
    else if (list == m_cboTAPDout)
        driver->setLPT2TADout(signal);
    else
        driver->setLPT2TARst(signal);
}

void frmW2TAP::onHide() {
    // The window is hidden before the signal goes out, so a directly connected receiver already
    // finds it invisible.
    hide();
    emit HideRequest();
}

// ---- WGL recording -----------------------------------------------------------------------------

void frmW2TAP::onWGLFile() {
    if (hw().recording()) {
        // While a recording runs, the same command ends it. The mark is cleared first and so is
        // off even if closing the file fails.
        m_mnuWGLFile->setChecked(false);
        guardedCommand([this] { hw().CloseWGLFile(); });
        return;
    }
    // A click flips the mark of a checkable action before this slot runs. It is taken back here,
    // so that each early return below leaves it off, and set again only once the file is open.
    m_mnuWGLFile->setChecked(false);
    try {
        setStatus(QStringLiteral("Select WGL header template file..."));
        kx::FileDialogRequest templ;
        templ.title = QStringLiteral("WGL Template Header Import");
        templ.filter = kWglFilter;
        const QString templatePath = kx::prompter().fileDialog(templ);
        if (templatePath.isEmpty())
            return;
        // Splitting and joining gives the header CR LF line ends, whatever the template file used.
        const QString header = kx::splitLines(UtiLib::ReadFile(templatePath)).join(kCrLf);
        kx::FileDialogRequest out;
        out.save = true;
        out.title = QStringLiteral("W2-TAP WGL File Output");
        out.filter = kWglFilter;
        // The dialog's own overwrite question is switched off because the code below asks it;
        // otherwise the user could be asked twice.
        out.overwritePrompt = false;
        const QString outPath = kx::prompter().fileDialog(out);
        if (outPath.isEmpty())
            return;
        if (kxGlobals::FileExists(outPath) &&
            kx::prompter().msgBox(QStringLiteral("File '") + outPath + QStringLiteral("' exists") + kCrLf +
                                      QStringLiteral("Do you want to overwrite it?"),
                                  kx::vbOKCancel | kx::vbQuestion, windowTitle()) != kx::vbOK)
            return;
        // A failure to open throws past the next line into the handler, so a set mark means that
        // OpenWGLFile returned normally.
        hw().OpenWGLFile(outPath, header);
        m_mnuWGLFile->setChecked(true);
    } catch (const kx::Error &e) {
        m_mnuWGLFile->setChecked(false);
        errorBox(e.number(), e.description());
    }
}

void frmW2TAP::onRecordingFailed(const QString &reason) {
    // Only the mark is changed here; the recording is not closed from this method. The same line
    // then goes to the log and the status display.
    m_mnuWGLFile->setChecked(false);
    const QString line = QStringLiteral("WGL recording stopped: ") + reason;
    GlobalLogEntry(line);
    setStatus(line);
}
