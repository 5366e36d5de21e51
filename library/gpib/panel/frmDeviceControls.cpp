// The device panel's own handling of its controls: the switch-unit boxes, the
// address and modulation lists, the buttons, the value boxes with their edit
// marks and Enter, the link boxes, the options menu with its two dialogs and
// the read-out timer. Every effect goes to the device through an event.
#include "gpib/panel/frmDevice.h"
#include "gpib/panel/frmDeviceProps.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxClockTimer.h"
#include "core/runtime/kxDragDropShared.h"
#include "core/services/kxGlobals.h"
#include "kxBusyPointer.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxImageList.h"
#include "kxPrompter.h"
#include "core/runtime/kxVariant.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScrollBar>

using namespace kx::devpanel;

namespace {

// The boxes that apply their value with Enter, and those among them that mark
// an edit in red until the value is applied.
constexpr const char *kEnterBoxes[] = {
    "txtGenValue",   "txtGenBinVal",       "txtGenValueF",       "txtLimit",
    "txtTolerance",  "txtStartAttn",       "cmbGenValueModF",    "txtGenValueModProc",
    "txtGPIBDirectMeterCommand", "txtGPIBDirectGeneratorCommand", "txtGPIBDirectGeneratorValue",
    "txtTP042Value",
};
constexpr const char *kMarkedBoxes[] = {
    "txtGenValue",  "txtGenBinVal", "txtGenValueF",       "txtLimit",
    "txtTolerance", "txtStartAttn", "cmbGenValueModF",    "txtGenValueModProc",
    "txtGPIBDirectGeneratorValue",  "txtTP042Value",
};
constexpr const char *kLinkBoxes[] = {"txtGenReadSource", "txtBinValTarget"};
constexpr qint16 kMaxInteger = 32767;

// Check box index of the switch unit to its channel.
enumHP34970channels switchChannel(int index) {
    switch (index) {
    case 0: return HP34970Channel_MainsSMTGenerator;
    case 1: return HP34970Channel_MainsAmp;
    case 2: return HP34970Channel_MainsNRVDPmeter;
    default: return HP34970Channel_RFVirtual;
    }
}

// A handler of the panel runs inside Qt's event delivery: an error ends it with
// the error's box. It is one of the panel's running calls: the panel does not
// end under it.
template <typename F>
void guarded(kx::RunningCalls &calls, F &&f) {
    const kx::RunningCalls::Call running(calls);
    try {
        f();
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(e.text(), kx::vbOKOnly);
    }
}

int checkValue(QObject *box) { return kx::getCtrlProperty(box, QStringLiteral("Value")).toInt(); }
void setCheckValue(QObject *box, int value) { kx::setCtrlProperty(box, QStringLiteral("Value"), value); }

// A whole number of a text; a text that does not convert counts as 0.
qint32 wholeNumber(const QVariant &v) {
    try {
        return kx::toLong(v);
    } catch (const kx::Error &) {
        return 0;
    }
}

} // namespace

std::optional<qint16> frmDevice::gpibAddressOf(const QString &text) {
    bool ok = false;
    const int adr = text.trimmed().toInt(&ok);
    if (!ok || adr < 0 || adr > kHighestGpibAddress)
        return std::nullopt;
    return qint16(adr);
}

// A typed address that is none: the box shows the address it had again.
void frmDevice::refuseAddress(QComboBox *box, qint16 kept) {
    kx::prompter().msgBox(QStringLiteral("The GPIB address must be a whole number from 0 to ")
                              + QString::number(kHighestGpibAddress) + QStringLiteral("; it stays ")
                              + QString::number(kept) + QLatin1Char('.'),
                          kx::vbOKOnly | kx::vbExclamation, windowTitle());
    const QSignalBlocker quiet(box);
    for (int i = box->count() - 1; i >= 0; --i)
        if (!gpibAddressOf(box->itemText(i)))
            box->removeItem(i);
    // The kept address is the list's selection again, also where the list
    // never left its entry while the text was typed over it.
    kx::setListText(box, QString::number(kept));
}

// Enter in an address list, after the list's own Enter picked the entry its
// text names: a text that is no address is refused, and an address written
// otherwise than its entry ("07", " 7") picks that entry as "7" does. The
// pick's click moves the device, once.
void frmDevice::enterAddress(QComboBox *box, qint16 kept) {
    const std::optional<qint16> a = gpibAddressOf(box->currentText());
    if (!a) {
        guarded(m_calls, [&] { refuseAddress(box, kept); });
        return;
    }
    const int entry = box->findText(QString::number(*a));
    if (entry >= 0 && box->currentText() != box->itemText(entry))
        kx::pickEntry(box, entry);
}

void frmDevice::connectControls() {
    const auto byName = [this](const char *name) { return findChild<QObject *>(QLatin1String(name)); };

    // The switch unit.
    kx::connectClick(byName("chkMains"), this, [this] { guarded(m_calls, [&] { onMainsClick(); }); });
    for (QObject *box : controlArray("chkSwitch")) {
        const int i = kx::ctrlIndex(box);
        kx::connectClick(box, this, [this, i] { guarded(m_calls, [&] { onSwitchClick(i); }); });
    }
    kx::connectClick(controlElement("chkRF", 101), this,
                     [this] { guarded(m_calls, [&] { onRFClick(); }); });

    // Address lists. A list left with no entry (emptied for a settings file to
    // fill it again, or told to select none) offers no address to refuse.
    auto *adr = findChild<QComboBox *>(QStringLiteral("cmbGPIBAdr"));
    kx::connectClick(adr, this, [this, adr] {
        if (adr->currentIndex() < 0)
            return;
        guarded(m_calls, [&] {
            if (const std::optional<qint16> a = gpibAddressOf(adr->currentText()))
                emit GPIBAdrChanged(*a);
            else
                refuseAddress(adr, m_gpibAdr);
        });
    });
    connect(adr->lineEdit(), &QLineEdit::returnPressed, this, [this, adr] { enterAddress(adr, m_gpibAdr); });
    // The device talks to its own address: a typed one shows red until Enter
    // or a pick makes it the device's.
    connect(adr, &QComboBox::editTextChanged, this, [this, adr](const QString &text) {
        kx::showUnconfirmed(adr, gpibAddressOf(text) != std::optional<qint16>(m_gpibAdr));
    });
    for (QObject *box : controlArray("cmbGPIBAdrSwitch")) {
        auto *list = static_cast<QComboBox *>(box);
        const int i = kx::ctrlIndex(box);
        kx::connectClick(list, this, [this, list, i] {
            if (list->currentIndex() < 0)
                return;
            guarded(m_calls, [&] {
                const std::optional<qint16> a = gpibAddressOf(list->currentText());
                if (!a) {
                    refuseAddress(list, m_switchAdr[size_t(i)]);
                    return;
                }
                m_switchAdr[size_t(i)] = *a;
                emit GPIBAdrChangedSwitch(*a, switchChannel(i));
            });
        });
        connect(list->lineEdit(), &QLineEdit::returnPressed, this,
                [this, list, i] { enterAddress(list, m_switchAdr[size_t(i)]); });
    }

    // Modulation: the type list, and a chosen frequency (typing is applied by Enter).
    kx::connectClick(byName("cmbModulation"), this, [this] { guarded(m_calls, [&] { raiseModulation(true); }); });
    auto *modFrequency = findChild<QComboBox *>(QStringLiteral("cmbGenValueModF"));
    connect(modFrequency, &QComboBox::activated, this, [this] { guarded(m_calls, [&] { raiseModulation(true); }); });

    // Buttons.
    for (QObject *b : controlArray("cmdRead"))
        kx::connectClick(b, this, [this] {
            const kx::RunningCalls::Call running(m_calls);
            emit NewReadRequest();
        });
    kx::connectClick(byName("cmdGPIBDirectRead"), this, [this] {
        const kx::RunningCalls::Call running(m_calls);
        emit NewReadRequest();
    });
    kx::connectClick(byName("cmdGPIBDirectWrite"), this,
                     [this] { guarded(m_calls, [&] { raiseGeneratorValue("txtGPIBDirectGeneratorValue"); }); });
    kx::connectChange(byName("scrlAccuracy"), this, [this] {
        const kx::RunningCalls::Call running(m_calls);
        emit AccuracyChanged(findChild<QScrollBar *>(QStringLiteral("scrlAccuracy"))->value());
    });

    // The thermal stream's polarity and current meter.
    auto *polarity = findChild<QCheckBox *>(QStringLiteral("chkTP042Apolarity"));
    kx::connectClick(polarity, this, [polarity] {
        polarity->setText(polarity->isChecked() ? QStringLiteral("-") : QStringLiteral("+"));
    });
    auto *ameter = findChild<QComboBox *>(QStringLiteral("cmbTP042AAmeter"));
    kx::connectClick(ameter, this, [ameter] { ameter->setToolTip(QStringLiteral("Control unit current sensing")); });

    // Value boxes: Enter and the edit mark; a combo box types into its line edit.
    // The keyboard's keys reach an editable list itself (its line edit hands
    // the focus to it), and the list passes them to its line edit without
    // showing them to the line edit's watchers: both are watched.
    for (const char *name : kEnterBoxes) {
        QWidget *w = findChild<QWidget *>(QLatin1String(name));
        if (auto *c = qobject_cast<QComboBox *>(w))
            c->lineEdit()->installEventFilter(this);
        w->installEventFilter(this);
    }
    for (const char *name : kMarkedBoxes) {
        QWidget *box = findChild<QWidget *>(QLatin1String(name));
        QLineEdit *edit = qobject_cast<QLineEdit *>(box);
        if (auto *c = qobject_cast<QComboBox *>(box))
            edit = c->lineEdit();
        connect(edit, &QLineEdit::textEdited, this, [this, box] { markEdited(box); });
    }
    findChild<QLineEdit *>(QStringLiteral("txtValue"))->installEventFilter(this);
    findChild<QLabel *>(QStringLiteral("lblTolerance"))->installEventFilter(this);
    for (const char *name : kLinkBoxes) {
        auto *box = findChild<QLineEdit *>(QLatin1String(name));
        box->setAcceptDrops(true);
        box->installEventFilter(this);
    }

    // Options menu, its Return Value and Feedback meter submenus.
    for (QObject *o : controlArray("mnuOptions")) {
        const int i = kx::ctrlIndex(o);
        connect(static_cast<QAction *>(o), &QAction::triggered, this,
                [this, i] { guarded(m_calls, [&] { onOptionClick(i); }); });
    }
    for (QObject *o : controlArray("mnuOptions_return")) {
        const int k = kx::ctrlIndex(o);
        connect(static_cast<QAction *>(o), &QAction::triggered, this,
                [this, k] { guarded(m_calls, [&] { onReturnValueClick(k); }); });
    }
    connect(m_feedbackMenu, &QMenu::triggered, this, [this](QAction *a) {
        if (a->objectName() != QLatin1String("mnuOptions_FeedbackMeter"))
            return;
        const int i = kx::ctrlIndex(a);
        guarded(m_calls, [&] { emit OptionChanged(devopt_FeedbackMeter, i != 0, a->text()); });
    });

    // Ranges menu: its title commits the editor, "Hide" too, 1 to 4 choose a range.
    auto *rangesTitle = findChild<QAction *>(QStringLiteral("mnuRange"));
    connect(rangesTitle->menu(), &QMenu::aboutToShow, this, [this] {
        guarded(m_calls, [&] { ShowRangeEditor(false); });
        letEventsRun();
    });
    for (QObject *o : controlArray("mnuRanges")) {
        const int i = kx::ctrlIndex(o);
        connect(static_cast<QAction *>(o), &QAction::triggered, this, [this, i] {
            guarded(m_calls, [&] {
                if (i == 0) {
                    ShowRangeEditor(false);
                    return;
                }
                auto *range = findChild<QComboBox *>(QStringLiteral("cmbRange"));
                {
                    const QSignalBlocker quiet(range);
                    range->setCurrentIndex(range->findText(QString::number(i)));
                }
                onRangeSelected();
                ShowRangeEditor(true);
            });
        });
    }
    auto *range = findChild<QComboBox *>(QStringLiteral("cmbRange"));
    connect(range, &QComboBox::currentIndexChanged, this, [this] { guarded(m_calls, [&] { onRangeSelected(); }); });
    auto *description = findChild<QComboBox *>(QStringLiteral("cmbRangeDescription"));
    connect(description, &QComboBox::activated, this, [description](int index) {
        const QString chosen = description->itemText(index);
        RemoveDuplicateListItems(description);
        const QVariant at = FindListItem(description, chosen);
        kx::selectEntry(description, at.isValid() ? at.toInt() : 0);
    });
    kx::connectClick(byName("cmdRangeClear"), this, [this] { guarded(m_calls, [&] { onRangeClear(); }); });

    connect(tmrReadOut, &kx::ClockTimer::timeout, this, [this] { onReadOutTick(); });

    // Focus leaving the panel commits what the range editor shows; a panel
    // docked in a window is never deactivated on its own. Where the platform
    // makes a drop-down the active window, the focus goes nowhere as it closes.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        m_focusWatch = connect(app, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            if (!now)
                now = QApplication::activeWindow();
            if (!holds(old) || holds(now) || findChild<QGroupBox *>(QStringLiteral("frRanges"))->isHidden())
                return;
            guarded(m_calls, [&] { ShowRangeEditor(false); });
        });
}

// ---- Switch unit ---------------------------------------------------------------------------

void frmDevice::onMainsClick() {
    auto *mains = findChild<QCheckBox *>(QStringLiteral("chkMains"));
    const bool on = mains->isChecked();
    setWindowIcon(kxGlobals::GetIconImageList().icon(on ? QStringLiteral("mainsON") : QStringLiteral("mainsOFF")));
    if (m_switchMark)
        return;
    // Each box runs its own handling: the supplies go on generator first and
    // off in the reverse order.
    const QList<QObject *> boxes = controlArray("chkSwitch");
    if (on) {
        for (QObject *b : boxes)
            setCheckValue(b, 1);
    } else {
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
            setCheckValue(*it, 0);
    }
}

void frmDevice::onSwitchClick(int index) {
    if (m_switchMark)
        return;
    const QScopedValueRollback<bool> mark(m_switchMark, true);
    const kx::BusyPointer hourglass(Qt::WaitCursor);
    emit SwitchChanged(checkValue(controlElement("chkSwitch", index)) == 1,
                       switchChannel(index));
    int sum = 0;
    for (QObject *b : controlArray("chkSwitch"))
        sum += checkValue(b);
    setCheckValue(findChild<QCheckBox *>(QStringLiteral("chkMains")), sum >= 3 ? 1 : 0);
}

void frmDevice::onRFClick() {
    if (m_rfMark)
        return;
    const QScopedValueRollback<bool> mark(m_rfMark, true);
    const kx::BusyPointer hourglass(Qt::WaitCursor);
    letEventsRun();
    QObject *rf = controlElement("chkRF", 101);
    const QList<QObject *> boxes = controlArray("chkSwitch");
    const bool supplyOff = std::any_of(boxes.begin(), boxes.end(), [](QObject *b) { return checkValue(b) == 0; });
    if (checkValue(rf) == 1 && supplyOff) {
        // RF only once the rack's instruments have power and half a second to wake.
        setCheckValue(rf, 0);
        letEventsRun();
        for (QObject *b : boxes) {
            setCheckValue(b, 1);
            letEventsRun();
        }
        UtiLib::WAITMS(500);
        setCheckValue(rf, 1);
        letEventsRun();
    }
    emit SwitchChanged(checkValue(rf) == 1, HP34970Channel_RFVirtual);
}

// ---- Lists, buttons, tolerance label ---------------------------------------------------------

void frmDevice::raiseModulation(bool parseTexts) {
    auto *type = findChild<QComboBox *>(QStringLiteral("cmbModulation"));
    const QString frequency = findChild<QComboBox *>(QStringLiteral("cmbGenValueModF"))->currentText();
    const QString depth = findChild<QLineEdit *>(QStringLiteral("txtGenValueModProc"))->text();
    const auto number = [parseTexts](const QString &text) {
        return wholeNumber(parseTexts ? UtiLib::ParseEngValue(text) : QVariant(text));
    };
    emit GeneratorFParametersChanged(wholeNumber(type->currentData()), number(frequency), number(depth));
}

void frmDevice::raiseGeneratorValue(const char *valueBox) {
    const float value = UtiLib::XValEng(textOf(findChild<QObject *>(QLatin1String(valueBox))));
    const float limit = UtiLib::XValEng(textOf(findChild<QObject *>(QStringLiteral("txtLimit"))));
    emit GeneratedValueChanged(value, limit);
}

void frmDevice::onToleranceDoubleClick() {
    m_percentFlag = !m_percentFlag;
    ctlCaption(findChild<QLabel *>(QStringLiteral("lblTolerance")),
               m_percentFlag ? QStringLiteral("%") : QStringLiteral("diff"));
    auto *tolerance = findChild<QLineEdit *>(QStringLiteral("txtTolerance"));
    // Both boxes show and take their numbers as the other value boxes do:
    // the generator box is rewritten "1.234" on Enter in every locale.
    double tol = 0, gen = 0;
    if (UtiLib::BoxNumberReading(tolerance->text(), &tol)
        && UtiLib::BoxNumberReading(findChild<QLineEdit *>(QStringLiteral("txtGenValue"))->text(), &gen) && gen != 0) {
        const double converted = m_percentFlag ? tol / gen * 100 : gen * tol / 100;
        tolerance->setText(UtiLib::XToCInvariant(converted));
    }
    emit OptionChanged(devopt_FeedbackToleranceMode, m_percentFlag, 0);
}

// ---- Value boxes ----------------------------------------------------------------------------

void frmDevice::markEdited(QWidget *box) { kx::showUnconfirmed(box, true); }

void frmDevice::restoreColour(QWidget *box) { kx::showUnconfirmed(box, false); }

void frmDevice::normalise(QObject *box) {
    ctlText(box, UtiLib::XToCInvariant(UtiLib::ParseEngValue(textOf(box))));
}

bool frmDevice::onValueBoxEnter(QObject *box) {
    const QString name = box->objectName();
    auto *w = static_cast<QWidget *>(box);
    // Each step on its own: a step that fails is skipped.
    const auto step = [](auto &&f) {
        try {
            f();
        } catch (const kx::Error &) {
            // The box keeps what the user typed; the next step runs all the same.
        }
    };
    if (name == QLatin1String("txtGenValue") || name == QLatin1String("txtGenBinVal")) {
        if (name == QLatin1String("txtGenValue"))
            step([&] { normalise(box); });
        raiseGeneratorValue(name == QLatin1String("txtGenValue") ? "txtGenValue" : "txtGenBinVal");
    } else if (name == QLatin1String("txtGenValueF")) {
        step([&] { normalise(box); });
        emit GeneratedValueChanged(textOf(box), 0);
    } else if (name == QLatin1String("txtLimit")) {
        raiseGeneratorValue("txtGenValue");
        restoreColour(w);
    } else if (name == QLatin1String("txtTolerance") || name == QLatin1String("txtStartAttn")) {
        emit OptionChanged(name == QLatin1String("txtTolerance") ? devopt_FeedbackTolerance
                                                                : devopt_FeedbackStartAttenuation,
                           true, UtiLib::XValEng(textOf(box)));
        restoreColour(w);
    } else if (name == QLatin1String("cmbGenValueModF") || name == QLatin1String("txtGenValueModProc")) {
        step([&] { normalise(box); });
        raiseModulation(false);
        restoreColour(w);
    } else if (name == QLatin1String("txtGPIBDirectMeterCommand")) {
        QString response;
        emit GPIBDirectRequest(0, textOf(box), response);
    } else if (name == QLatin1String("txtGPIBDirectGeneratorCommand")
               || name == QLatin1String("txtGPIBDirectGeneratorValue")) {
        raiseGeneratorValue("txtGPIBDirectGeneratorValue");
    } else if (name == QLatin1String("txtTP042Value")) {
        // The temperature control runs inside the event: no input meanwhile.
        if (m_tp042Locked)
            return true;
        step([&] { normalise(box); });
        lockTP042(true);
        const auto unlock = qScopeGuard([this] { lockTP042(false); });
        raiseGeneratorValue("txtTP042Value");
    } else {
        return false;
    }
    return true;
}

void frmDevice::lockTP042(bool locked) {
    m_tp042Locked = locked;
    findChild<QLineEdit *>(QStringLiteral("txtTP042Value"))->setReadOnly(locked);
    findChild<QCheckBox *>(QStringLiteral("chkTP042Apolarity"))->setEnabled(!locked);
    for (const char *name : {"cmbTP042AVgen", "cmbTP042AAmeter"})
        findChild<QComboBox *>(QLatin1String(name))->setEnabled(!locked);
}

// ---- Link boxes -------------------------------------------------------------------------------

void frmDevice::linkDropped(QWidget *box, QObject *control) {
    if (box->objectName() == QLatin1String("txtGenReadSource")) {
        if (!control) {
            kx::prompter().msgBox(QStringLiteral("No object dragged under cursor"), kx::vbOKOnly);
            return;
        }
        emit NewSourceControlDropped(control);
    } else {
        emit NewTargetControlDropped(control);
    }
}

// A release after a press that began elsewhere (the user picked up a control in
// another window) completes the link with the holder's control.
void frmDevice::onLinkRelease(QWidget *box) {
    if (!m_pressMark)
        linkDropped(box, kxGlobals::GetDragDropCtrl().value<QObject *>());
}

// ---- Window and control events ------------------------------------------------------------------

// The drop-down of one of the panel's lists, or a menu opened over it, is still
// the panel.
bool frmDevice::holds(QWidget *w) const {
    while (w && w->window()->windowType() == Qt::Popup)
        w = w->window()->parentWidget();
    return w && (w == this || isAncestorOf(w));
}

bool frmDevice::event(QEvent *e) {
    if (m_calls.holdDeletion(e))
        return true;
    const kx::RunningCalls::Call running(m_calls);
    // Leaving the panel commits what the range editor shows; opening one of
    // its drop-downs, which some platforms make the active window, is none.
    if (e->type() == QEvent::WindowDeactivate && !holds(QApplication::activeWindow()))
        guarded(m_calls, [&] { ShowRangeEditor(false); });
    return QWidget::event(e);
}

bool frmDevice::eventFilter(QObject *watched, QEvent *e) {
    const kx::RunningCalls::Call running(m_calls);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return QWidget::eventFilter(watched, e);
    const QString name = w->objectName();
    const auto isLink = [&] {
        return name == QLatin1String(kLinkBoxes[0]) || name == QLatin1String(kLinkBoxes[1]);
    };

    if (e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (name == QLatin1String("txtValue")) {
            // Ctrl, then C with Ctrl alone held, copies the whole reading.
            if (key->modifiers() != Qt::ControlModifier)
                return false;
            if (key->key() == Qt::Key_Control) {
                m_copyMark = true;
            } else if (key->key() == Qt::Key_C && m_copyMark) {
                QClipboard *clipboard = QApplication::clipboard();
                clipboard->clear();
                clipboard->setText(static_cast<QLineEdit *>(w)->text());
                m_copyMark = false;
                return true;
            }
            return false;
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return QWidget::eventFilter(watched, e);
        // A combo box's line edit stands for its box.
        QObject *box = watched;
        if (auto *c = qobject_cast<QComboBox *>(w->parentWidget()); c && c->lineEdit() == w)
            box = c;
        bool handledHere = false;
        guarded(m_calls, [&] { handledHere = onValueBoxEnter(box); });
        return handledHere || QWidget::eventFilter(watched, e);
    }

    if (name == QLatin1String("lblTolerance") && e->type() == QEvent::MouseButtonDblClick) {
        try {
            onToleranceDoubleClick();
        } catch (const kx::Error &) {
            // The label's conversion fails quietly; the box keeps its text.
        }
        return true;
    }

    if (isLink()) {
        switch (e->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Any drop is taken: one without a control has its own answer.
            static_cast<QDragMoveEvent *>(e)->acceptProposedAction();
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(e);
            drop->acceptProposedAction();
            QObject *source = drop->source();
            if (!source)
                source = kxGlobals::GetDragDropCtrl().value<QObject *>();
            guarded(m_calls, [&] { linkDropped(w, source == w ? nullptr : source); });
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_pressMark = static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton;
            // A double-click releases the link.
            if (e->type() == QEvent::MouseButtonDblClick) {
                if (name == QLatin1String("txtGenReadSource"))
                    emit NewSourceControlDropped(nullptr);
                else
                    emit NewTargetControlDropped(nullptr);
            }
            return e->type() == QEvent::MouseButtonDblClick;
        case QEvent::MouseButtonRelease: {
            guarded(m_calls, [&] { onLinkRelease(w); });
            if (static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton)
                m_pressMark = false;
            return false;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ---- Options menu and read-out timer --------------------------------------------------------------

void frmDevice::onOptionClick(int index) {
    QAction *item = menuItem("mnuOptions", index);
    // Qt has already inverted the check mark of the clicked entry.
    const bool before = !item->isChecked();
    if (m_optionsRunning || index == devopt_RepeatReturnValue || index == devopt_FeedbackMeter) {
        item->setChecked(before);
        return;
    }
    const QScopedValueRollback<bool> running(m_optionsRunning, true);
    const QString title = findChild<QLabel *>(QStringLiteral("lblID"))->text();
    const auto refuse = [&](const QString &what) {
        item->setChecked(before);
        kx::prompter().msgBox(what + QStringLiteral(" must be a number from 1 to 32767."), kx::vbOKOnly, title);
    };

    if (index == devopt_AutoReadOut) {
        QVariant period;
        if (!before) {
            bool cancelled = false;
            const QString answer = kx::prompter().inputBox(QStringLiteral("Auto Readout period [ms]"), title,
                                                           QString::number(tmrReadOut->interval()), &cancelled);
            if (!answer.isEmpty())
                period = UtiLib::XValEng(answer);
            const float ms = period.isValid() ? period.toFloat() : 0;
            // The device keeps the period in 16 bits, and a negative one never runs.
            if (ms < 0 || ms > kMaxInteger) {
                refuse(QStringLiteral("The Auto Readout period [ms]"));
                return;
            }
            if (ms == 0)
                item->setChecked(false);
        }
        emit OptionChanged(devopt_AutoReadOut, item->isChecked(), period);
        ctlCaption(item, QStringLiteral("Auto Readout every ") + UtiLib::XToC(period) + QStringLiteral("ms"));
        return;
    }

    if (index == devopt_RepeatCount) {
        QVariant count;
        if (!before) {
            bool cancelled = false;
            const QString answer =
                kx::prompter().inputBox(QStringLiteral("How many times to repeat measurement before returning the result:"),
                                        title, QString::number(m_repeatCount), &cancelled);
            const float n = answer.isEmpty() ? 0 : UtiLib::XValEng(answer);
            if (n > kMaxInteger) {
                refuse(QStringLiteral("The number of measurements"));
                return;
            }
            count = QVariant::fromValue(qint16(n < 1 ? 1 : kx::toInteger(double(n))));
            if (count.toInt() == 1)
                item->setChecked(false);
        }
        emit OptionChanged(devopt_RepeatCount, item->isChecked(), count);
        ctlCaption(item, QStringLiteral("Repeat measurement ") + UtiLib::XToC(count) + QStringLiteral(" time(s)"));
        return;
    }

    // A plain toggle: the device sets the mark back.
    item->setChecked(before);
    emit OptionChanged(index, !before, kx::nullValue());
}

void frmDevice::onReturnValueClick(int index) {
    QAction *item = menuItem("mnuOptions_return", index);
    if (m_returnRunning) {
        item->setChecked(!item->isChecked());
        return;
    }
    const QScopedValueRollback<bool> running(m_returnRunning, true);
    for (QObject *e : controlArray("mnuOptions_return"))
        ctlChecked(e, false);
    ctlChecked(item, true);
    emit OptionChanged(devopt_RepeatReturnValue, true, QVariant::fromValue(qint16(index)));
}

void frmDevice::onReadOutTick() {
    const kx::RunningCalls::Call running(m_calls);
    // The next interval starts after the reading: readings never overlap.
    tmrReadOut->stop();
    emit NewReadRequest();
    if (m_autoReadOut && !m_unloading)
        tmrReadOut->start();
}
