/*
 * Holds lines of text and tells its views about appended and trimmed lines in batches. Appending
 * and trimming change m_lines at once and start a single-shot timer, whose flush reports the
 * change. Until then the views count m_viewRows rows, the first m_viewFrontTrim of which are
 * already gone, so view row r is line r - m_viewFrontTrim. Other edits flush first, translate the
 * row or reset the views.
 */
#include "kxLineListModel.h"

namespace kx {

namespace {
constexpr int kFlushIntervalMs = 16;
constexpr int kMaxFlushIntervalMs = 50;
constexpr int kLinesPerFlushMs = 500;
// A flush that hands over this many new rows or more finds lines arriving
// faster than anyone reads them (6,000 a second and up at 60 flushes a second).
constexpr int kBurstRows = 100;
} // namespace

LineListModel::LineListModel(QObject *parent) : QAbstractListModel(parent) {
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &LineListModel::flush);
}

QStringList LineListModel::lines() const {
    QStringList out;
    out.reserve(qsizetype(m_lines.size()));
    for (const QString &s : m_lines)
        out << s;
    return out;
}

int LineListModel::flushInterval() const {
    if (m_burst)
        return kMaxFlushIntervalMs;
    // Long lists are flushed less often: 10,000 lines wait 20 ms, and from 25,000 lines on the
    // wait stays at 50 ms.
    return qBound(kFlushIntervalMs, count() / kLinesPerFlushMs, kMaxFlushIntervalMs);
}

void LineListModel::schedule() {
    // A running timer is left alone; restarting it would let steady appends put the flush off
    // without end.
    if (!m_flushTimer.isActive())
        m_flushTimer.start(flushInterval());
}

bool LineListModel::hasPending() const {
    return m_viewFrontTrim > 0 || int(m_lines.size()) != m_viewRows - m_viewFrontTrim;
}

void LineListModel::append(const QString &text) {
    m_lines.push_back(text);
    trimToCap();
    schedule();
}

void LineListModel::appendLines(const QStringList &texts) {
    for (const QString &t : texts) {
        m_lines.push_back(t);
        trimToCap();
    }
    schedule();
}

void LineListModel::trimToCap() {
    if (m_cap <= 0)
        return;
    const int excess = int(m_lines.size()) - m_cap;
    if (excess > 0)
        removeFirst(excess);
}

// With 3 rows reported, 2 lines pending and 4 to remove, the trim stops at 3: the fourth line was
// never reported, so the views need not hear of it.
void LineListModel::removeFirst(int n) {
    for (int k = 0; k < n && !m_lines.empty(); ++k) {
        // The front line is a row the views know unless all their rows are gone.
        if (m_viewFrontTrim < m_viewRows)
            ++m_viewFrontTrim;
        m_lines.pop_front();
    }
    schedule();
}

void LineListModel::flush() {
    m_flushTimer.stop();
    bool changed = false;
    // The removal goes first, so that the insertion counts from the rows that are left. With 100
    // rows, a trim of 10 and 105 lines now, rows 0 to 9 go and rows 90 to 104 come.
    if (m_viewFrontTrim > 0) {
        beginRemoveRows(QModelIndex(), 0, m_viewFrontTrim - 1);
        m_viewRows -= m_viewFrontTrim;
        m_viewFrontTrim = 0;
        endRemoveRows();
        changed = true;
    }
    const int total = int(m_lines.size());
    // Sets the wait before the next flush; a batch under the limit returns it to the length rule.
    m_burst = total - m_viewRows >= kBurstRows;
    if (total > m_viewRows) {
        beginInsertRows(QModelIndex(), m_viewRows, total - 1);
        m_viewRows = total;
        endInsertRows();
        changed = true;
    }
    if (changed)
        emit flushed();
}

void LineListModel::insert(int i, const QString &text) {
    // After a flush view rows and line indexes are the same, so i can serve as both.
    flush();
    i = qBound(0, i, count());
    beginInsertRows(QModelIndex(), i, i);
    m_lines.insert(m_lines.begin() + i, text);
    ++m_viewRows;
    endInsertRows();
}

void LineListModel::removeAt(int i) {
    flush();
    if (i < 0 || i >= count())
        return;
    beginRemoveRows(QModelIndex(), i, i);
    m_lines.erase(m_lines.begin() + i);
    --m_viewRows;
    endRemoveRows();
}

void LineListModel::setLine(int i, const QString &text) {
    if (i < 0 || i >= count())
        return;
    m_lines[size_t(i)] = text;
    // A line still waiting for its flush has no row to repaint; the flush brings it with the new
    // text.
    const int row = i + m_viewFrontTrim;
    if (row < m_viewRows) {
        const QModelIndex idx = index(row);
        emit dataChanged(idx, idx, {Qt::DisplayRole});
    }
}

void LineListModel::clear() { setLines({}); }

void LineListModel::setLines(const QStringList &texts) {
    // The reset covers whatever was pending, so the timer and both counters start afresh.
    m_flushTimer.stop();
    beginResetModel();
    m_lines.assign(texts.begin(), texts.end());
    if (m_cap > 0 && int(m_lines.size()) > m_cap)
        m_lines.erase(m_lines.begin(), m_lines.end() - m_cap);
    m_viewRows = int(m_lines.size());
    m_viewFrontTrim = 0;
    endResetModel();
}

int LineListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_viewRows; }

QVariant LineListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
        return QVariant();
    // A row trimmed but not yet reported gives a negative index and shows nothing.
    const int i = index.row() - m_viewFrontTrim;
    if (i < 0 || i >= count())
        return QVariant();
    return m_lines[size_t(i)];
}

LineListView::LineListView(QWidget *parent) : QListView(parent) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void LineListView::setLineModel(LineListModel *model) {
    // Otherwise the former model would go on moving this view, and setting the same model twice
    // would connect it twice.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    setModel(model);
    if (model)
        connect(model, &LineListModel::flushed, this, &LineListView::onFlushed);
}

int LineListView::currentRow() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void LineListView::setCurrentRow(int row) {
    if (!m_model)
        return;
    if (row < 0 || row >= m_model->rowCount()) {
        clearSelection();
        setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex idx = m_model->index(row);
    setCurrentIndex(idx);
    scrollTo(idx);
}

void LineListView::onFlushed() {
    if (m_follow && m_model && m_model->rowCount() > 0)
        setCurrentRow(m_model->rowCount() - 1);
}

} // namespace kx
