/*
 * Offers a list of texts in a small tool window and reports the chosen one by number. The owner
 * fills it through AddItem; after that a change of the list's index emits SelectionDone, while
 * Enter and Esc go through handleKey, whether the list or the window has the focus. Those two keys
 * schedule the window's deletion, so a receiver must not keep its pointer.
 */
#include "frmSelector.h"

#include "kxControls.h"
#include "kxTwips.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>

namespace kx {

frmSelector::frmSelector(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    markForm(this, QStringLiteral("frmSelector"));
    resize(twipsSize(2400, 930));
    m_header = new QLabel(QStringLiteral("Label1"), this);
    m_header->setObjectName(QStringLiteral("lblHeader"));
    setGeometryTwips(m_header, 0, 0, 2385, 285);
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cmbSelector"));
    m_list->setToolTip(QStringLiteral("CLick on item to be selected"));
    setGeometryTwips(m_list, 0, 300, 2385, 315);
    m_list->installEventFilter(this);
    // Never smaller than its controls, even when resized by code.
    setMinimumSize(growToChildren(this));
    connect(m_list, &QComboBox::currentIndexChanged, this, [this] { emit SelectionDone(GetSelection()); });
}

QString frmSelector::Header() const { return m_header->text(); }
void frmSelector::setHeader(const QString &text) { m_header->setText(text); }

void frmSelector::AddItem(const QString &text) {
    // A drop-down list starts without a selection; Qt would select the first item.
    const int before = m_list->currentIndex();
    // Adding to an empty list moves the index from -1 to 0, and restoring it moves it back;
    // unblocked, both would emit SelectionDone although nobody picked anything.
    const QSignalBlocker block(m_list);
    m_list->addItem(text);
    m_list->setCurrentIndex(before);
}

qint16 frmSelector::GetSelection() const { return qint16(m_list->currentIndex() + 1); }

bool frmSelector::handleKey(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit SelectionDone(GetSelection());
        // Deletion is deferred because the key event is still being handled inside this object.
        deleteLater();
        return true;
    }
    if (key == Qt::Key_Escape) {
        m_list->setCurrentIndex(-1);  // a selection that existed is reported as 0
        deleteLater();
        return true;
    }
    return false;
}

bool frmSelector::eventFilter(QObject *watched, QEvent *e) {
    // Keys reach the window before its list.
    if (watched == m_list && e->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(e)->key());
    return QWidget::eventFilter(watched, e);
}

void frmSelector::keyPressEvent(QKeyEvent *e) {
    if (!handleKey(e->key()))
        QWidget::keyPressEvent(e);
}

} // namespace kx
