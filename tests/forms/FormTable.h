#pragma once
// The table of every form, for the no-clipping test and for scripts/shots.
// Each form is one row: its name, its modes and a factory that opens it in a
// mode. A row file adds its rows once, at start-up:
//
//   const int rows = kx::forms::addFormRows({
//       {"frmAbout", {}, [](const QString &) { return kx::forms::OpenedForm::own(new kx::frmAbout); }},
//       {"frmLIN", {"Easy", "Pro"}, [](const QString &mode) { ... }},
//   });
//
// A factory builds the form as a user first sees it, applies the mode and
// hands back the window; the test shows it, checks it and releases it.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QScrollBar;
class QWidget;

namespace kx::forms {

struct OpenedForm {
    QWidget *window = nullptr;
    // Whatever keeps the window alive (its owner, or the window itself);
    // releasing it closes the window.
    std::shared_ptr<void> keep;

    // A window that nothing else owns.
    static OpenedForm own(QWidget *window);
};

struct FormRow {
    QString name;
    // Empty for a form with one look; otherwise every mode is opened.
    QStringList modes;
    std::function<OpenedForm(const QString &mode)> open;
};

// Adds rows to the table; returns the number of rows in it.
int addFormRows(std::initializer_list<FormRow> rows);
// The rows, in name order.
const std::vector<FormRow> &formTable();
// The modes to open a row in: its modes, or one unnamed mode.
QStringList modesOf(const FormRow &row);
// "frmLIN" or "frmLIN (Pro)".
QString caseName(const FormRow &row, const QString &mode);

// Shows the window as a user would and lets its layout settle.
void showSettled(QWidget *window);
// The visible controls of the window that are smaller than their minimum size
// hint or reach outside their parent's contents, one text each.
QStringList clippedControls(const QWidget *window);
// The visible controls of the window that no position of its visible scroll
// bars brings whole into view, one text each. A control is in view where it
// lies inside every parent's contents and inside the window.
QStringList unreachableControls(QWidget *window);
// The controls of root (a window, or a sub-window in an MDI area) that no value
// of pager shows whole: a scroll bar of root's own that pages through its
// contents by showing, hiding and placing them. A control is whole where it
// has at least its minimum size hint and lies inside every parent's contents
// and inside root.
QStringList neverShownWhole(QWidget *root, QScrollBar *pager);

} // namespace kx::forms
