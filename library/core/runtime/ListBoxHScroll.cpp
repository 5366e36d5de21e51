/*
 * Appends lines to the bound list and tracks the widest one; a new maximum passes through
 * setExtent, which permits or forbids the horizontal scroll bar.
 */
#include "core/runtime/ListBoxHScroll.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

void ListBoxHScroll::Init(QListWidget *list) {
    m_list = list;
    m_widest = 0;
    if (!list)
        return;
    list->clear();
    m_font = list->font();
}

void ListBoxHScroll::AddItem(const QString &text) {
    // The QPointer turns null when the list is destroyed, and lines added later are dropped.
    if (!m_list)
        return;
    m_list->addItem(text);
    const int width = QFontMetrics(m_font).horizontalAdvance(text);
    if (width > m_widest) {
        m_widest = width;
        setExtent(width);
    }
    m_list->scrollToBottom();
}

void ListBoxHScroll::DeleteScrollBar() { setExtent(0); }

void ListBoxHScroll::setExtent(int lineWidth) {
    if (!m_list)
        return;
    const bool vertical = m_list->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    // The vertical bar counts as soon as its policy allows one, shown or not: a 100-pixel line and
    // a 16-pixel bar give 116.
    m_extent = lineWidth + (vertical ? m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list) : 4);
    // The view sizes its horizontal range from the items itself; the extent
    // decides whether that scroll bar may show at all.
    m_list->setHorizontalScrollBarPolicy(m_extent > m_list->viewport()->width() ? Qt::ScrollBarAsNeeded
                                                                                  : Qt::ScrollBarAlwaysOff);
}
