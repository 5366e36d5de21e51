/*
 * Mirrors a TranslatorRows object in combo boxes, labels and radio buttons. A user's pick goes to
 * the rows through choose or chooseVariant, the rows work out the dependent boxes, and sync copies
 * the changed state back to the widgets. m_shown remembers what each box displayed last, so sync
 * can tell which ones to touch. build must have created a widget for each Box before the first
 * sync. When the enclosing sub-window becomes active, the rows reset their main selections.
 */
#include "frm5180xTranslator.h"

#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxTwips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

namespace kxgui {

using B = TranslatorRows;

frm5180xTranslator::frm5180xTranslator(QWidget *parent) : QWidget(parent) {
    kx::markForm(this, QStringLiteral("frm5180xTranslator"));
    setWindowTitle(QStringLiteral("ZEPH-5180x Translator"));
    build();
    sync();
    // The client area in twips, or what the rows need at a larger font.
    const QSize client(kx::twipsToPixels(kClientWidthTwips), kx::twipsToPixels(kClientHeightTwips));
    // expandedTo takes the larger value for each dimension: 400 x 300 against a hint of 420 x 280
    // gives 420 x 300.
    setFixedSize(client.expandedTo(minimumSizeHint()));
}

QString frm5180xTranslator::Translate(const QVariant &) const { return QStringLiteral("NOT IMPLEMENTED"); }

QComboBox *frm5180xTranslator::makeBox(B::Box b, QWidget *parent) {
    auto *c = new QComboBox(parent);
    c->setObjectName(B::boxName(b));
    if (B::boxIndex(b) >= 0)
        kx::setCtrlIndex(c, B::boxIndex(b));
    // A drop-down box whose edit field is never read: Enter selects only an
    // entry typed exactly.
    kx::makeEditable(c, Qt::CaseSensitive);
    c->installEventFilter(this);
    // The edit field exists only once the box is editable, so this has to follow makeEditable.
    // Both objects are watched because either can receive the key.
    c->lineEdit()->installEventFilter(this);
    // Wide enough for the longest text the box can hold, whichever list it shows.
    QStringList texts = m_rows.box(b).list;
    // Later picks replace these two lists after the width has been set, so room for five digits is
    // reserved now.
    if (b == B::Vmax || b == B::Acc)
        texts.append(QStringLiteral("00000"));
    int textWidth = 0;
    for (const QString &t : texts)
        textWidth = std::max(textWidth, c->fontMetrics().horizontalAdvance(t));
    // The style adds the arrow and frame to the bare text width, so the minimum fits the current
    // platform style.
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = true;
    // Keeps the size hint from following the list contents, so refilling a box in sync does not
    // shift the layout.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(0);
    c->setMinimumWidth(
        c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(textWidth, c->fontMetrics().height()), c).width());
    // activated is sent for user picks only, not for changes made by code, so sync cannot start it
    // again. The value -2 matches no position the rows hold, as theirs start at -1, and so forces
    // a rewrite even when the same entry is picked.
    connect(c, &QComboBox::activated, this, [this, b](int index) {
        m_rows.choose(b, index);
        m_shown[b].pos = -2;  // the picked box shows its entry's text again
        sync();
    });
    m_boxes[b] = c;
    // The key must be the one the rows use for their enabled flags, or sync would not find this
    // box's state.
    m_controls.insert(B::boxKey(b), c);
    return c;
}

QLabel *frm5180xTranslator::makeLabel(const QString &name, const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    m_controls.insert(name, l);
    return l;
}

void frm5180xTranslator::build() {
    auto *top = new QVBoxLayout(this);

    auto *variants = new QHBoxLayout;
    for (int index : B::kVariantIndexes) {
        auto *opt = new QRadioButton(B::variantCaption(index), this);
        opt->setObjectName(QStringLiteral("optZEPH_driver"));
        kx::setCtrlIndex(opt, index);
        // Set before the connection is made, so the initial check does not call chooseVariant; the
        // rows already start with variant 0.
        opt->setChecked(index == 0);
        connect(opt, &QRadioButton::toggled, this, [this, index](bool on) {
            // Changing the variant sends this signal from two buttons, and only the one switched
            // on counts.
            if (!on)
                return;
            m_rows.chooseVariant(index);
            sync();
        });
        variants->addWidget(opt);
    }
    variants->addStretch(1);
    top->addLayout(variants);

    std::array<QGroupBox *, 3> frames{};
    std::array<QGridLayout *, 3> grids{};
    for (B::Frame f : {B::MotorFrame, B::StallFrame, B::UnderVoltageFrame}) {
        frames[f] = new QGroupBox(B::frameCaption(f), this);
        frames[f]->setObjectName(B::frameName(f));
        m_controls.insert(B::frameName(f), frames[f]);
        grids[f] = new QGridLayout(frames[f]);
        grids[f]->setColumnStretch(2, 1);
    }
    std::array<int, 3> nextRow{};
    for (const B::Row &r : B::rows()) {
        QGroupBox *frame = frames[r.frame];
        QGridLayout *grid = grids[r.frame];
        const int row = nextRow[r.frame]++;
        if (r.caption)
            grid->addWidget(makeLabel(B::captionName(r), QString::fromUtf8(r.caption), frame), row, 0);
        // Spanning two rows works because UV1thr follows directly in the table and, having no code
        // box, leaves column 1 of its row free.
        if (r.codeBox == B::UV3thrHex)  // one code box for both thresholds
            grid->addWidget(makeBox(B::Box(r.codeBox), frame), row, 1, 2, 1, Qt::AlignVCenter);
        else if (r.codeBox >= 0)
            grid->addWidget(makeBox(B::Box(r.codeBox), frame), row, 1);
        grid->addWidget(makeBox(B::Box(r.valueBox), frame), row, 2);
        if (r.unit) {
            QLabel *unit = makeLabel(B::unitName(r), QString::fromUtf8(r.unit), frame);
            if (r.valueBox == B::Vmax)
                m_lblVmax = unit;
            grid->addWidget(unit, row, 3);
        }
    }
    for (QGridLayout *grid : grids)
        grid->setRowStretch(grid->rowCount(), 1);

    auto *halves = new QHBoxLayout;
    halves->addWidget(frames[B::MotorFrame], 1);
    auto *right = new QVBoxLayout;
    right->addWidget(frames[B::StallFrame]);
    right->addWidget(frames[B::UnderVoltageFrame]);
    right->addStretch(1);
    halves->addLayout(right, 1);
    top->addLayout(halves, 1);
}

// Brings the widgets in line with the rows; only what changed is touched, so
// text typed into an edit field stays until its box changes.
void frm5180xTranslator::sync() {
    for (int i = 0; i < B::BoxCount; ++i) {
        const auto b = B::Box(i);
        QComboBox *c = m_boxes[b];
        const B::BoxState &s = m_rows.box(b);
        B::BoxState &shown = m_shown[b];
        // Holds back the box's signals while its list, selection and text are replaced, so nothing
        // connected to it reacts to a half-updated box.
        const QSignalBlocker block(c);
        const bool listChanged = shown.list != s.list;
        if (listChanged) {
            c->clear();
            c->addItems(s.list);
            // The popup shows whole entries even where the box is narrower.
            c->view()->setMinimumWidth(c->view()->sizeHintForColumn(0) + 2 * c->view()->frameWidth());
        }
        if (listChanged || shown.pos != s.pos || shown.text != s.text) {
            // Filling a list selects nothing: the box keeps the position of the rows.
            kx::selectEntry(c, s.pos);
            // Written apart from the selection because the two can differ: after loading, Shaft
            // shows its first entry although its position is -1.
            c->setEditText(s.text);
        }
        shown = s;
    }
    // A control for which the rows hold no flag counts as enabled.
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it)
        it.value()->setEnabled(m_rows.isEnabled(it.key()));
    m_lblVmax->setText(m_rows.vmaxUnit());
    if (m_rows.accColor() != m_shownAccColor) {
        m_shownAccColor = m_rows.accColor();
        kx::setCtrlProperty(m_boxes[B::Acc], QStringLiteral("BackColor"), m_shownAccColor);
        kx::setCtrlProperty(m_boxes[B::AccHex], QStringLiteral("BackColor"), m_shownAccColor);
    }
}

void frm5180xTranslator::formActivated() {
    m_rows.activate();
    sync();
}

void frm5180xTranslator::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    watchActivation();
}

// Activation is the frame's: the window's own sub-window becoming the active one.
void frm5180xTranslator::watchActivation() {
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    // This runs on each show, so an existing connection must stop it; a second one would run
    // formActivated twice per activation.
    if (!area || m_activation)
        return;
    m_activation = connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *w) {
        if (w && w == parentWidget())
            formActivated();
    });
    // The sub-window may have become active before the connection was made, and no signal would
    // follow for that.
    if (area->activeSubWindow() == sub)
        formActivated();
}

bool frm5180xTranslator::eventFilter(QObject *watched, QEvent *event) {
    // Qt sends ShortcutOverride ahead of the key press. Accepting it claims Enter as input for the
    // field, so no shortcut takes it; the key press that follows is then swallowed here by
    // returning true.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (qobject_cast<QLineEdit *>(watched) || qobject_cast<QComboBox *>(watched))) {
            event->accept();
            return event->type() == QEvent::KeyPress;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kxgui
