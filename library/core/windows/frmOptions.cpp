/*
 * Builds a fixed-size dialog in which a tab bar switches between four panels stacked at the same
 * place. Tab i belongs to m_panels[i], and a change of the current tab runs showSelectedPanel,
 * which brings the matching panel in and sends the rest away. OK and Cancel destroy the dialog
 * with deleteLater instead of accepting or rejecting it, so it must be created with new and its
 * pointer is dead afterwards.
 */
#include "frmOptions.h"

#include "kxControls.h"
#include "kxDialogKeys.h"
#include "kxPrompter.h"
#include "kxTwips.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>

namespace kx {

frmOptions::frmOptions(QWidget *parent) : QDialog(parent) {
    markForm(this, QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(twipsSize(6150, 4920));

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tbsOptions"));
    setGeometryTwips(m_tabs, 120, 120, 5895, 4080);
    for (int i = 1; i <= 4; ++i) {
        const int t = m_tabs->addTab(QStringLiteral("Group %1").arg(i));
        m_tabs->setTabData(t, QStringLiteral("Group%1").arg(i));
        m_tabs->setTabToolTip(t, QStringLiteral("Set Options for Group %1").arg(i));
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("picOptions"));
        setCtrlIndex(panel, i - 1);
        setGeometryTwips(panel, 210, 480, 5685, 3690);
        auto *frame = new QGroupBox(QStringLiteral("Sample %1").arg(i), panel);
        frame->setObjectName(QStringLiteral("fraSample%1").arg(i));
        setGeometryTwips(frame, 120, 120, 2000, 1500);
        m_panels << panel;
    }
    m_tabs->setFixedHeight(m_tabs->sizeHint().height());
    // Connected only after the tabs exist: adding the first one already changes the current index,
    // at a time when its panel has not been built. The constructor calls showSelectedPanel itself
    // at the end.
    connect(m_tabs, &QTabBar::currentChanged, this, &frmOptions::showSelectedPanel);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    setGeometryTwips(ok, 2490, 4455, 1095, 375);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    setGeometryTwips(cancel, 3720, 4455, 1095, 375);
    auto *apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("cmdApply"));
    setGeometryTwips(apply, 4920, 4455, 1095, 375);
    connect(apply, &QPushButton::clicked, this, [] {
        prompter().msgBox(QStringLiteral("Place code here to set options w/o closing dialog!"));
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        prompter().msgBox(QStringLiteral("Place code here to set options and close dialog!"));
        deleteLater();
    });
    connect(cancel, &QPushButton::clicked, this, &QObject::deleteLater);
    // No default button: Enter stays with the dialog's own rule.
    setDialogButtons(this, nullptr, cancel);
    setFixedSize(growToChildren(this, 90));

    if (const QScreen *s = screen()) {
        const QRect r = s->geometry();
        move((r.width() - width()) / 2, (r.height() - height()) / 2);
    }
    showSelectedPanel();
}

void frmOptions::showSelectedPanel() {
    for (int i = 0; i < m_panels.size(); ++i) {
        QWidget *p = m_panels[i];
        const bool selected = i == m_tabs->currentIndex();
        // Only x changes. At 15 twips per pixel the selected panel stands at 14 and the others at
        // about -1333, outside the dialog; disabling and hiding them also keeps the focus from
        // entering them.
        p->move(selected ? twipsToPixels(210) : -twipsToPixels(20000), p->y());
        p->setEnabled(selected);
        p->setVisible(selected);
    }
}

void frmOptions::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ControlModifier)) {
        // Wraps from the last tab to the first: with four tabs, (3 + 1) % 4 is 0. The new index
        // then switches the panel through currentChanged.
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count());
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace kx
