#pragma once
// The full-status decoder: shows the two full-status answers of a 5180x chip
// as settings and status texts, alarming states by the status fields' colour.
// It decodes only when a caller runs Init and then ConvertGetFullStatus.
#include "FullStatusDecoder.h"

#include <QWidget>

class QLabel;

namespace kxgui {

class frm5180xHexConverter : public QWidget {
    Q_OBJECT
public:
    explicit frm5180xHexConverter(QWidget *parent = nullptr);

    // Builds the value tables; must run before the first decoding.
    void Init();
    // Decodes the answers to GetFullStatus1 and GetFullStatus2 (hex text, one
    // token per byte) into the fields. Raises kx::Error 9, 13 or 6 for an answer
    // it cannot decode, and then leaves every field as it was.
    void ConvertGetFullStatus(const QString &first, const QString &second);

    // Of the answer last decoded.
    int stepModeIndex() const { return m_stepModeIndex; }
    int vmaxIndex() const { return m_vmaxIndex; }

private:
    void build();
    QWidget *field(const char *name) const;
    void setField(const char *name, const QString &text);
    void setStatus(const char *name, const StatusText &status);

    FullStatusTables m_tables;
    int m_stepModeIndex = 0;
    int m_vmaxIndex = 0;
    QLabel *m_lblVmax = nullptr;
};

} // namespace kxgui
