#include "FormTable.h"

#include "kxControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QHash>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>
#include <algorithm>

namespace kx::forms {

namespace {

std::vector<FormRow> &table() {
    static std::vector<FormRow> rows;
    return rows;
}

// A scroll area whose contents are controls of the window: a scroll area's
// widget, an MDI area's sub-windows.
bool holdsControls(const QWidget *w) {
    return qobject_cast<const QScrollArea *>(w) || qobject_cast<const QMdiArea *>(w);
}

// Parts of a composite control (a combo box's edit field, a list's viewport,
// a tab bar's scroll buttons) are the control's own business.
bool isInnerPart(const QWidget *w) {
    const QWidget *parent = w->parentWidget();
    if (qobject_cast<const QAbstractScrollArea *>(parent))
        return true;  // viewport, scroll bars and corner of a scrolling control
    for (const QWidget *p = parent; p && !p->isWindow(); p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QTabBar *>(p))
            return true;
        if (qobject_cast<const QAbstractScrollArea *>(p) && !holdsControls(p))
            return true;
    }
    return false;
}

// The contents of a scroll area, and the sub-windows of an MDI area, move
// inside its viewport: they are not clipped.
bool scrollsInParent(const QWidget *w) {
    const QWidget *viewport = w->parentWidget();
    const QWidget *holder = viewport ? viewport->parentWidget() : nullptr;
    if (const auto *area = qobject_cast<const QScrollArea *>(holder))
        return area->widget() == w;
    return qobject_cast<const QMdiArea *>(holder) && qobject_cast<const QMdiSubWindow *>(w);
}

QString describe(const QWidget *w) {
    QString name = w->objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(w->metaObject()->className());
        QString text;
        if (const auto *l = qobject_cast<const QLabel *>(w))
            text = l->text();
        else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            text = b->text();
        else if (const auto *g = qobject_cast<const QGroupBox *>(w))
            text = g->title();
        if (!text.isEmpty())
            name += QStringLiteral(" \"%1\"").arg(text);
    } else if (isCtrlArray(w)) {
        name += QStringLiteral("(%1)").arg(ctrlIndex(w));
    }
    const QWidget *parent = w->parentWidget();
    if (parent && !parent->isWindow() && !parent->objectName().isEmpty())
        name = parent->objectName() + QLatin1Char('/') + name;
    return name;
}

// A scrolling control (list, multi-line text) scrolls whatever does not fit,
// so it needs room for one line; its own minimum hint is a fixed 70 pixels.
// Every other control needs its minimum size hint.
QSize leastSize(const QWidget *w) {
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(w); area && !qobject_cast<const QScrollArea *>(w)) {
        const int frame = 2 * area->frameWidth();
        return QSize(frame + area->fontMetrics().averageCharWidth(), frame + area->fontMetrics().height());
    }
    return w->minimumSizeHint();
}

QString rectText(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

OpenedForm OpenedForm::own(QWidget *window) {
    return {window, std::shared_ptr<QWidget>(window)};
}

int addFormRows(std::initializer_list<FormRow> rows) {
    auto &t = table();
    t.insert(t.end(), rows.begin(), rows.end());
    std::stable_sort(t.begin(), t.end(), [](const FormRow &a, const FormRow &b) { return a.name < b.name; });
    return int(t.size());
}

const std::vector<FormRow> &formTable() { return table(); }

QStringList modesOf(const FormRow &row) { return row.modes.isEmpty() ? QStringList{QString()} : row.modes; }

QString caseName(const FormRow &row, const QString &mode) {
    return mode.isEmpty() ? row.name : QStringLiteral("%1 (%2)").arg(row.name, mode);
}

void showSettled(QWidget *window) {
    window->show();
    // Layout requests are posted; a second pass settles nested layouts.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QStringList clippedControls(const QWidget *window) {
    QStringList out;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        if (!w->isVisible() || w->window() != window || isInnerPart(w))
            continue;
        // A menu bar or tool bar narrower than its items shows the rest behind
        // its extension button.
        const bool hasExtension = qobject_cast<const QMenuBar *>(w) || qobject_cast<const QToolBar *>(w);
        const QSize hint = leastSize(w);
        if (!hasExtension && ((hint.width() > 0 && w->width() < hint.width()) || (hint.height() > 0 && w->height() < hint.height())))
            out << QStringLiteral("%1: %2x%3 below its minimum %4x%5")
                       .arg(describe(w))
                       .arg(w->width())
                       .arg(w->height())
                       .arg(hint.width())
                       .arg(hint.height());
        const QWidget *parent = w->parentWidget();
        if (parent && !scrollsInParent(w) && !parent->contentsRect().contains(w->geometry()))
            out << QStringLiteral("%1: %2 outside its parent's contents %3")
                       .arg(describe(w), rectText(w->geometry()), rectText(parent->contentsRect()));
    }
    return out;
}

QStringList unreachableControls(QWidget *window) {
    QList<const QWidget *> controls;
    for (const QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible() && w->window() == window && !isInnerPart(w) && !qobject_cast<const QScrollBar *>(w))
            controls << w;
    QList<QScrollBar *> bars;
    for (QScrollBar *bar : window->findChildren<QScrollBar *>())
        if (bar->isVisible() && bar->window() == window)
            bars << bar;

    // Where every widget lies in the window, scrolled to the start or the end.
    auto look = [&](bool toEnd) {
        for (QScrollBar *bar : bars)
            bar->setValue(toEnd ? bar->maximum() : bar->minimum());
        showSettled(window);
        QHash<const QWidget *, QRect> at;
        for (const QWidget *w : window->findChildren<QWidget *>())
            at.insert(w, QRect(w->mapTo(window, QPoint()), w->size()));
        return at;
    };
    const QHash<const QWidget *, QRect> start = look(false);
    const QHash<const QWidget *, QRect> end = look(true);
    look(false);
    // A control is seen through the parents that stay where they are: those
    // that move scroll with it (and hold it, as the no-clipping test checks).
    auto viewOf = [&](const QWidget *w, const QHash<const QWidget *, QRect> &at) {
        QRect view = window->rect();
        for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
            if (start.value(p).topLeft() != end.value(p).topLeft())
                continue;
            const QRect contents = p->contentsRect();
            view &= contents.translated(at.value(p).topLeft());
        }
        return view;
    };
    // Scrolled to the start every control begins in view or after it, scrolled
    // to the end every control ends in view or before it: each of its edges
    // can be brought into view.
    QStringList out;
    for (const QWidget *w : controls) {
        const QRect s = start.value(w), e = end.value(w);
        const QRect sv = viewOf(w, start), ev = viewOf(w, end);
        if (s.left() < sv.left() || s.top() < sv.top() || e.right() > ev.right() || e.bottom() > ev.bottom())
            out << QStringLiteral("%1: %2 at the start, %3 at the end, seen through %4 and %5")
                       .arg(describe(w), rectText(s), rectText(e), rectText(sv), rectText(ev));
    }
    return out;
}

QStringList neverShownWhole(QWidget *root, QScrollBar *pager) {
    QList<const QWidget *> seen, whole;
    auto isWhole = [root](const QWidget *w) {
        const bool hasExtension = qobject_cast<const QMenuBar *>(w) || qobject_cast<const QToolBar *>(w);
        const QSize hint = leastSize(w);
        if (!hasExtension && (w->width() < hint.width() || w->height() < hint.height()))
            return false;
        for (const QWidget *p = w; p != root; p = p->parentWidget()) {
            const QWidget *parent = p->parentWidget();
            if (!parent->contentsRect().contains(p->geometry()))
                return false;
        }
        return root->rect().contains(QRect(w->mapTo(root, QPoint()), w->size()));
    };
    const int at = pager->value();
    for (int value = pager->minimum(); value <= pager->maximum(); ++value) {
        pager->setValue(value);
        showSettled(root->window());
        for (const QWidget *w : root->findChildren<QWidget *>()) {
            if (!w->isVisible() || !root->isAncestorOf(w) || isInnerPart(w))
                continue;
            if (!seen.contains(w))
                seen << w;
            if (!whole.contains(w) && isWhole(w))
                whole << w;
        }
    }
    pager->setValue(at);
    showSettled(root->window());
    QStringList out;
    for (const QWidget *w : seen)
        if (!whole.contains(w))
            out << QStringLiteral("%1: %2x%3 never whole").arg(describe(w)).arg(w->width()).arg(w->height());
    return out;
}

} // namespace kx::forms
