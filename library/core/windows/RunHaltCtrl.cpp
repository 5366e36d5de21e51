/*
 * Builds a strip of run, pause and stop buttons and turns what the user does on it into signals. A
 * click on a switched-on button goes out twice, first as ControlEvent with its code and then as
 * the button's own signal. A left press on a switched-off button or between the buttons goes out
 * as Click, in the coordinates of the control's parent. A click changes no button's state here:
 * after the idle state set by the constructor, that is left to callers of the On and Off methods.
 */
#include "RunHaltCtrl.h"

#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace {

// A style's standard icon, read from its files once per style and shared by
// every control after that.
QIcon standardIcon(const QStyle *style, QStyle::StandardPixmap which) {
    // Keyed by the style's class and name together with the icon number, so another style gets
    // entries of its own instead of icons of the old look.
    static QHash<std::pair<QString, int>, QIcon> icons;
    const QString kind = QLatin1String(style->metaObject()->className()) + QLatin1Char('/') + style->name();
    const std::pair<QString, int> key(kind, int(which));
    const auto found = icons.constFind(key);
    if (found != icons.cend())
        return *found;
    return icons.insert(key, style->standardIcon(which)).value();
}

QToolButton *makeButton(QWidget *parent, const char *name, QStyle::StandardPixmap icon, const QString &tip) {
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(standardIcon(parent->style(), icon));
    b->setToolTip(tip);
    b->setAutoRaise(false);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return b;
}

} // namespace

RunHaltCtrl::RunHaltCtrl(QWidget *parent) : QWidget(parent) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_run = makeButton(this, "cmdRun", QStyle::SP_MediaPlay, tr("Run"));
    m_pause = makeButton(this, "cmdPause", QStyle::SP_MediaPause, tr("Pause / resume"));
    m_stop = makeButton(this, "cmdStop", QStyle::SP_MediaStop, tr("Stop"));
    layout->addWidget(m_run);
    layout->addWidget(m_pause);
    layout->addWidget(m_stop);
    connect(m_run, &QToolButton::clicked, this, [this] {
        emit ControlEvent(EventRun);
        emit Run();
    });
    connect(m_pause, &QToolButton::clicked, this, [this] {
        emit ControlEvent(EventPause);
        emit PauseResume();
    });
    connect(m_stop, &QToolButton::clicked, this, [this] {
        emit ControlEvent(EventStop);
        emit Stop();
    });
    for (QToolButton *b : {m_run, m_pause, m_stop})
        b->installEventFilter(this);
    // Idle: only run is available.
    PauseOff();
    StopOff();
}

RunHaltCtrl::~RunHaltCtrl() = default;

void RunHaltCtrl::RunOn() { m_run->setEnabled(true); }
void RunHaltCtrl::RunOff() { m_run->setEnabled(false); }
void RunHaltCtrl::PauseOn() { m_pause->setEnabled(true); }
void RunHaltCtrl::PauseOff() { m_pause->setEnabled(false); }
void RunHaltCtrl::StopOn() { m_stop->setEnabled(true); }
void RunHaltCtrl::StopOff() { m_stop->setEnabled(false); }

// isEnabled also counts the parents: after RunOn this still answers false while the whole control
// is disabled.
bool RunHaltCtrl::RunEnabled() const { return m_run->isEnabled(); }
bool RunHaltCtrl::PauseEnabled() const { return m_pause->isEnabled(); }
bool RunHaltCtrl::StopEnabled() const { return m_stop->isEnabled(); }

// Three buttons of 24 pixels and the two 1 pixel gaps of the layout: 74 by 24.
QSize RunHaltCtrl::sizeHint() const { return QSize(3 * 24 + 2, 24); }

bool RunHaltCtrl::eventFilter(QObject *watched, QEvent *event) {
    // A press on a button that is switched off is a click by position.
    auto *button = qobject_cast<QToolButton *>(watched);
    if (button && !button->isEnabled() && event->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            // Two steps up, from button to control to parent: a press at (3, 4) on a button at
            // (25, 0), in a control at (10, 5), is reported as (38, 9).
            const QPoint p = mapToParent(button->mapToParent(me->position().toPoint()));
            emit Click(p.x(), p.y());
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RunHaltCtrl::mousePressEvent(QMouseEvent *event) {
    // Presses on the gaps between the buttons.
    if (event->button() == Qt::LeftButton) {
        const QPoint p = mapToParent(event->position().toPoint());
        emit Click(p.x(), p.y());
    }
    // The base class ignores the event, so the press goes on to the parent widget after Click.
    QWidget::mousePressEvent(event);
}
