#pragma once
// The register translator: for every register field of the 5180x chips the
// field's code next to the physical value it stands for; choosing either side
// shows the other. No device, no file, no settings.
#include "TranslatorRows.h"

#include <QHash>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QMdiSubWindow;
class QRadioButton;

namespace kxgui {

class frm5180xTranslator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidthTwips = 9255;
    static constexpr int kClientHeightTwips = 5715;

    explicit frm5180xTranslator(QWidget *parent = nullptr);

    // Not implemented; ignores its argument.
    QString Translate(const QVariant &argument) const;

    const TranslatorRows &rows() const { return m_rows; }
    QComboBox *box(TranslatorRows::Box b) const { return m_boxes[b]; }

    // The window became the frame's active child: the motor fields return to
    // code 0.
    void formActivated();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *makeBox(TranslatorRows::Box b, QWidget *parent);
    QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent);
    void build();
    void sync();
    void watchActivation();

    TranslatorRows m_rows;
    std::array<QComboBox *, TranslatorRows::BoxCount> m_boxes{};
    std::array<TranslatorRows::BoxState, TranslatorRows::BoxCount> m_shown;
    QHash<QString, QWidget *> m_controls;  // every control with an enabled state, by key
    QLabel *m_lblVmax = nullptr;
    qint32 m_shownAccColor = 0;  // none yet: the first sync sets it
    QMetaObject::Connection m_activation;
};

} // namespace kxgui
