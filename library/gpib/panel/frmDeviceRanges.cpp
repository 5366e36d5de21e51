// The device panel's range editor: four ranges "1" to "4" of the device's
// ranges, chosen through the Ranges menu and edited in place; the ranges keep
// what the editor shows, the editor only shows one of them at a time.
#include "gpib/panel/frmDevice.h"
#include "gpib/panel/frmDeviceProps.h"

#include "clsRange.h"
#include "colRanges.h"
#include "core/runtime/UtiLib.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"
#include "kxPrompter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

using namespace kx::devpanel;

void frmDevice::ShowRangeEditor(bool Show) {
    auto *editor = findChild<QGroupBox *>(QStringLiteral("frRanges"));
    if (Show) {
        editor->show();
        editor->raise();
        return;
    }
    if (m_ranges) {
        updateRange(findChild<QComboBox *>(QStringLiteral("cmbRange"))->currentText());
        m_ranges->RemoveEmptyRanges();
    }
    UpdateRangeMenus();
    editor->hide();
}

void frmDevice::updateRange(const QString &rangeId) {
    if (!m_ranges)
        return;
    QVariant low = textOf(findChild<QLineEdit *>(QStringLiteral("txtRangeLowLimit")));
    QVariant high = textOf(findChild<QLineEdit *>(QStringLiteral("txtRangeHighLimit")));
    // A limit box still showing the range's limit hands the limit back as the
    // range holds it: a number shown in the user's locale ("1234,5") is no
    // new limit, and the range must not report a change nor list that text.
    if (!rangeId.isEmpty()) {
        try {
            const clsRange *r = m_ranges->Item(rangeId);
            if (low.toString() == UtiLib::XToC(r->RangeLowLimit()))
                low = r->RangeLowLimit();
            if (high.toString() == UtiLib::XToC(r->RangeHighLimit()))
                high = r->RangeHighLimit();
        } catch (const kx::Error &) {
            // No such range yet: Update adds it with the texts.
        }
    }
    m_ranges->Update(rangeId, textOf(findChild<QComboBox *>(QStringLiteral("cmbRangeDescription"))),
                     enumRangeSeverity(findChild<QComboBox *>(QStringLiteral("cmbRangeSeverity"))->currentIndex()),
                     low, high, findChild<QCheckBox *>(QStringLiteral("chkRangeRecordPrevious"))->isChecked());
}

void frmDevice::onRangeSelected() {
    auto *range = findChild<QComboBox *>(QStringLiteral("cmbRange"));
    const QString selected = range->currentText();
    if (selected == m_shownRangeId)
        return;
    auto *description = findChild<QComboBox *>(QStringLiteral("cmbRangeDescription"));
    auto *severity = findChild<QComboBox *>(QStringLiteral("cmbRangeSeverity"));
    // What the editor showed belongs to the range shown before.
    try {
        updateRange(m_shownRangeId);
    } catch (const kx::Error &) {
        // A range that cannot take the old values keeps its own.
    }
    try {
        try {
            ShowSelectedRange();
        } catch (const kx::Error &e) {
            if (e.number() != kx::errInvalidArgument || !m_ranges)
                throw;
            // A range chosen for the first time starts from the first description
            // and severity with both limits 0.
            kx::selectEntry(description, 0);
            severity->setCurrentIndex(0);
            m_ranges->Add(selected, QStringLiteral("1st impact"), enumRangeSeverity(0), 0, 0, false);
            ShowSelectedRange();
        }
    } catch (const kx::Error &e) {
        kx::prompter().msgBox(e.text() + QStringLiteral("\r\ncmbRange_Click(") + selected + QStringLiteral(")\r\n")
                                  + (m_ranges ? m_ranges->ListRanges().toString() : QString()),
                              kx::vbOKOnly);
        return;
    }
    m_shownRangeId = selected;
}

void frmDevice::ShowSelectedRange() {
    if (!m_ranges)
        throw kx::Error(kx::errInvalidArgument, kx::Error::runtimeDescription(kx::errInvalidArgument));
    const clsRange *r = m_ranges->Item(findChild<QComboBox *>(QStringLiteral("cmbRange"))->currentText());
    SetRangeDescriptionText(r->RangeDescription());
    findChild<QComboBox *>(QStringLiteral("cmbRangeSeverity"))->setCurrentIndex(int(r->RangeSeverity()));
    kx::setCtrlProperty(findChild<QLineEdit *>(QStringLiteral("txtRangeLowLimit")), QStringLiteral("Text"),
                        UtiLib::XToC(r->RangeLowLimit()));
    kx::setCtrlProperty(findChild<QLineEdit *>(QStringLiteral("txtRangeHighLimit")), QStringLiteral("Text"),
                        UtiLib::XToC(r->RangeHighLimit()));
    findChild<QCheckBox *>(QStringLiteral("chkRangeRecordPrevious"))->setChecked(r->RecordPrevious());
    findChild<QComboBox *>(QStringLiteral("cmbRange"))
        ->setToolTip(UtiLib::StrTran(m_ranges->ListRanges(rangelistmode_Normal).toString(), QStringLiteral("\r\n"),
                                     QStringLiteral(" | ")));
    UpdateRangeMenus();
}

// A description typed once stays in the list for later choice.
void frmDevice::SetRangeDescriptionText(const QString &text) {
    auto *description = findChild<QComboBox *>(QStringLiteral("cmbRangeDescription"));
    description->addItem(text);
    RemoveDuplicateListItems(description);
    const QVariant at = FindListItem(description, text);
    kx::selectEntry(description, at.isValid() ? at.toInt() : 0);
}

void frmDevice::RemoveDuplicateListItems(QComboBox *list) {
    for (int i = 0; i < list->count(); ++i)
        for (int j = list->count() - 1; j > i; --j)
            if (list->itemText(j) == list->itemText(i))
                list->removeItem(j);
}

QVariant frmDevice::FindListItem(QComboBox *list, const QString &text) {
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i) == text)
            return QVariant::fromValue(qint16(i));
    return QVariant();
}

void frmDevice::UpdateRangeMenus() {
    const QList<QObject *> entries = controlArray("mnuRanges");
    for (int i = 1; i < entries.size(); ++i) {
        QString caption = QString::number(i) + QStringLiteral(":(not used)");
        try {
            if (m_ranges)
                caption = m_ranges->Item(QString::number(i))->ListRange(rangelistmode_Literal, true);
        } catch (const kx::Error &) {
            // A missing range keeps the "not used" caption; the other entries go on.
        }
        kx::setCtrlProperty(entries[i], QStringLiteral("Caption"), caption);
    }
}

// The range counts as empty and goes at the next commit.
void frmDevice::onRangeClear() {
    auto *low = findChild<QLineEdit *>(QStringLiteral("txtRangeLowLimit"));
    auto *high = findChild<QLineEdit *>(QStringLiteral("txtRangeHighLimit"));
    low->setText(QStringLiteral("0"));
    high->setText(QStringLiteral("0"));
    auto *description = findChild<QComboBox *>(QStringLiteral("cmbRangeDescription"));
    description->setCurrentIndex(-1);
    description->setEditText(QString());
    findChild<QComboBox *>(QStringLiteral("cmbRangeSeverity"))->setCurrentIndex(-1);
    updateRange(findChild<QComboBox *>(QStringLiteral("cmbRange"))->currentText());
}
