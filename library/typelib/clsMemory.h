#pragma once
// A text item and a keyed collection of such items (positions count from 1).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

enum enumMemoryOperation { mem_Clear = 0, mem_Store = 1, mem_Recall = 2, mem_XOR = 3, mem_Set = 4 };

class clsMemory : public QObject {
    Q_OBJECT
public:
    explicit clsMemory(QObject *parent = nullptr) : QObject(parent) {}
    QString Content() const { return m_content; }
    void setContent(const QString &c) { m_content = c; }

private:
    QString m_content;
};
