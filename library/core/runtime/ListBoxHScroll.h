#pragma once
// Adds lines to a list box used as a log, keeping its horizontal extent at the
// widest line so far, so a horizontal scroll bar appears exactly when a line is
// wider than the list, and scrolling to the newest line.
#include <QFont>
#include <QPointer>
#include <QString>

class QListWidget;

class ListBoxHScroll {
public:
    // Binds to the list box and empties it; the font is taken now, once.
    void Init(QListWidget *list);
    void AddItem(const QString &text);
    // Shrinks the extent so that the horizontal scroll bar goes away; the widest
    // width is kept.
    void DeleteScrollBar();

    int widestWidth() const { return m_widest; }
    // The extent last set in pixels, -1 before the first one.
    int horizontalExtent() const { return m_extent; }

private:
    void setExtent(int lineWidth);

    QPointer<QListWidget> m_list;
    QFont m_font;
    int m_widest = 0;
    int m_extent = -1;
};
