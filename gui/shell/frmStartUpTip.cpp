/*
 * Builds the tip dialog and turns every way of closing it into a single Closed signal. The OK
 * button calls close(), so it takes the same path through closeEvent as the window's close box.
 * After the accepted close event the dialog deletes itself, so an owner should hold it through a
 * pointer that notices the deletion.
 */
#include "frmStartUpTip.h"

#include "kxDialogKeys.h"
#include "kxGuiForms.h"
#include "kxTwips.h"

#include <QCloseEvent>
#include <QPushButton>

namespace kxgui {

frmStartUpTip::frmStartUpTip(QWidget *parent) : QWidget(parent, Qt::Dialog) {
    kx::markForm(this, QStringLiteral("frmStartUpTip"));
    // Accepting a close event also schedules the deletion, so nobody has to delete a dialog that
    // was closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Start Up Tip"));

    Label1 = namedLabel(this, "Label1");
    Label1->setText(QStringLiteral("Did you know that ..."));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    kx::setGeometryTwips(Label1, 240, 240, 6375, 255);

    const QString tips[] = {
        QStringLiteral("... there's a very good manual included with this software. You can access this manual "
                       "in the Help Menu. Read this manual before starting using this program. It helps you "
                       "getting to know the software very fast."),
        QStringLiteral("... there are step-by-step presentations provided with this software. You can also "
                       "access these presentations in the Help Menu. Read these presentations and follow them "
                       "step by step. There is no faster way to getting to know the software and hardware."),
        QStringLiteral("... it is possible to set some start up options. These options can be set in the Tools "
                       "Menu. Read the manual for more info. You can also disable this window at start up in "
                       "this Options window.")};
    // Addresses of the members, so that the loop can fill Label2 to Label4 while it works by
    // index.
    QLabel **labels[] = {&Label2, &Label3, &Label4};
    const char *names[] = {"Label2", "Label3", "Label4"};
    for (int i = 0; i < 3; ++i) {
        QLabel *l = namedLabel(this, names[i]);
        l->setWordWrap(true);
        l->setText(tips[i]);
        // The tops are 660, 1740 and 2820 twips. With a height of 975 the last tip ends at 3795,
        // above the button at 3960.
        kx::setGeometryTwips(l, 480, 660 + 1080 * i, 6135, 975);
        *labels[i] = l;
    }

    OKButton = named<QPushButton>(this, "OKButton");
    OKButton->setText(QStringLiteral("OK"));
    kx::setGeometryTwips(OKButton, 5400, 3960, 1215, 375);
    connect(OKButton, &QPushButton::clicked, this, &QWidget::close);
    // OK is both the default and the cancel button.
    kx::setDialogButtons(this, OKButton, OKButton);

    resize(kx::twipsToPixels(6855), kx::twipsToPixels(4575));
    setFixedSize(kx::growToChildren(this, 240));
}

void frmStartUpTip::closeEvent(QCloseEvent *event) {
    // A second close() can arrive before the deferred deletion has run; the flag keeps Closed from
    // going out twice.
    if (!m_closed) {
        m_closed = true;
        emit Closed();
    }
    event->accept();
}

} // namespace kxgui
