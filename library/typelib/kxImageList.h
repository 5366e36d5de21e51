#pragma once
// A list of small pictures addressed by 1-based index or by key (keys are
// case-sensitive: "Stop" and "stop" are two pictures).
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace kx {

class ImageList {
public:
    void add(const QString &key, const QPixmap &picture) {
        m_keys << key;
        m_pictures << picture;
    }
    int count() const { return int(m_pictures.size()); }
    QStringList keys() const { return m_keys; }
    // 1-based index of the key, 0 when there is none.
    int indexOf(const QString &key) const { return int(m_keys.indexOf(key)) + 1; }
    QString key(int index) const { return inRange(index) ? m_keys.at(index - 1) : QString(); }
    // A null pixmap for an unknown index or key.
    QPixmap picture(int index) const { return inRange(index) ? m_pictures.at(index - 1) : QPixmap(); }
    QPixmap picture(const QString &key) const { return picture(indexOf(key)); }
    QIcon icon(const QString &key) const { return QIcon(picture(key)); }
    const QList<QPixmap> &pictures() const { return m_pictures; }

private:
    bool inRange(int index) const { return index >= 1 && index <= m_pictures.size(); }
    QStringList m_keys;
    QList<QPixmap> m_pictures;
};

} // namespace kx
