#pragma once
// The results grid's display formats: numeric pictures such as "#0.000",
// "#,##0", "0.0%", "0.00E+00" and literal text around them ("0.0 V",
// "\"U=\"0.00"). A picture outside this subset, or a stored text that is no
// number, shows the stored text unchanged. In a picture "." stands for the
// decimal mark and "," for the grouping, which are shown as the locale writes
// them ("1.234,50" for "#,##0.00" in German).
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStyledItemDelegate>

namespace SweepFormats {

QString Format(const QString &stored, const QString &picture, const QLocale &locale = QLocale());

// Draws a results column with its format, right-aligned.
class ColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString picture;
    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace SweepFormats
