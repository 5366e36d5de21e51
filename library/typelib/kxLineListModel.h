#pragma once
// The line list behind every log and long list (log console, frame logs,
// command logs, log interpreter): lines live in a deque and are current at once;
// the views hear of appends at most about every 16 ms, so a burst of 100,000
// lines costs one layout and one "select the newest line" per flush instead of
// one per line. A list view lays out all its rows again on each insert, so a
// long list is flushed less often (flushInterval()): each flush costs time in
// proportion to the rows, and their share of a burst stays small. While lines
// arrive faster than anyone reads them (a burst), the views hear of them 20
// times a second whatever the length. Rules such as caps or executable lines live in
// subclasses or in the owner, not in the views.
#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>

namespace kx {

class LineListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LineListModel(QObject *parent = nullptr);

    // The current content (pending appends included).
    int count() const { return int(m_lines.size()); }
    const QString &line(int i) const { return m_lines.at(size_t(i)); }
    QStringList lines() const;
    bool isEmpty() const { return m_lines.empty(); }

    // Appends are batched towards the views.
    void append(const QString &text);
    void appendLines(const QStringList &texts);
    // Drops the oldest lines; batched like appends.
    void removeFirst(int n = 1);
    // While more than cap lines are held, the oldest are dropped after each
    // append; 0 means no cap.
    void setCap(int cap) { m_cap = cap; }
    int cap() const { return m_cap; }

    // Edits in the middle are passed to the views at once (after a flush).
    void insert(int i, const QString &text);
    void removeAt(int i);
    void setLine(int i, const QString &text);
    void clear();
    void setLines(const QStringList &texts);

    // Hands pending changes to the views now.
    void flush();
    bool hasPending() const;
    // How long appends wait for the next flush at the present length: 16 ms
    // (60 updates a second) up to 8,000 lines, then 1 ms more for each 500
    // lines, up to 50 ms (20 a second) from 25,000 lines on. 50 ms also while
    // lines come in a burst: the last flush handed over 100 rows or more.
    int flushInterval() const;

    // QAbstractListModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    // After each flush that changed rows.
    void flushed();

private:
    void schedule();
    void trimToCap();

    std::deque<QString> m_lines;
    int m_viewRows = 0;        // rows the views know about
    int m_viewFrontTrim = 0;   // of those, dropped from the front since the last flush
    int m_cap = 0;
    bool m_burst = false;      // the last flush handed over a burst of rows
    QTimer m_flushTimer;
};

// A list view over a LineListModel: uniform item sizes, and optionally follows
// (selects and shows) the newest line after each flush.
class LineListView : public QListView {
    Q_OBJECT
public:
    explicit LineListView(QWidget *parent = nullptr);
    void setLineModel(LineListModel *model);
    LineListModel *lineModel() const { return m_model; }
    void setFollowNewest(bool on) { m_follow = on; }
    bool followNewest() const { return m_follow; }
    // The selected row, -1 when none.
    int currentRow() const;
    void setCurrentRow(int row);

private:
    void onFlushed();
    QPointer<LineListModel> m_model;
    bool m_follow = true;
};

} // namespace kx
