// The form settings reader on any file, against a window that holds every kind
// of control the files name: control arrays, lists with item data, combo boxes
// (a port box keeping its choice among them), multi-line text, menu items,
// option buttons, scroll bars, labels, frames and timers. The file is written
// again afterwards, as a panel does at its end: the writer takes what the
// reader kept.
// Seeds: tests/settings/golden
// Grow: fuzz/seeds/settings/lines.kxC 32800 lines
// MaxLen: 65536
#include "kxFuzz.h"

#include "clsSaveLoadSettings.h"
#include "core/services/kxPanelSettings.h"
#include "kxControls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <memory>

namespace {

template <typename W>
W *named(W *w, const char *name, int index = -1) {
    w->setObjectName(QString::fromLatin1(name));
    if (index >= 0)
        kx::setCtrlIndex(w, index);
    return w;
}

std::unique_ptr<QWidget> sampleForm() {
    auto form = std::make_unique<QWidget>();
    kx::markForm(form.get(), "frmSample");
    form->setWindowTitle(QStringLiteral("Sample Form"));
    QWidget *f = form.get();
    named(new QCheckBox(QStringLiteral("Bit 0"), f), "chkBit", 0);
    named(new QCheckBox(QStringLiteral("Bit 1"), f), "chkBit", 1);
    auto *lst = named(new QListWidget(f), "lstItems");
    lst->addItems({QStringLiteral("alpha"), QStringLiteral("beta")});
    auto *cmb = named(new QComboBox(f), "cmbMode");
    cmb->addItems({QStringLiteral("one"), QStringLiteral("two")});
    auto *port = named(new QComboBox(f), "cmbPort");
    for (int i = 0; i < 3; ++i)
        port->addItem(i ? QStringLiteral("COM%1").arg(i) : QStringLiteral("None"), i);
    kx::keepChoice(port);
    named(new QPlainTextEdit(f), "txtNotes");
    named(new QLineEdit(f), "txtName");
    named(new QPushButton(QStringLiteral("Go"), f), "cmdGo");
    named(new QRadioButton(QStringLiteral("A"), f), "optMode", 0);
    named(new QRadioButton(QStringLiteral("B"), f), "optMode", 1);
    named(new QScrollBar(f), "vsbLevel");
    named(new QLabel(f), "lblInfo");
    named(new QGroupBox(f), "frGroup");
    auto *menu = named(new QAction(QStringLiteral("&Auto"), f), "mnuAuto");
    menu->setCheckable(true);
    named(new QTimer(f), "tmrPoll");
    return form;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = kx::fuzz::inputFile(data, size, QStringLiteral("frmSample_input.kxC"));
    auto form = sampleForm();
    clsSaveLoadSettings settings;
    settings.Init(form.get());
    settings.LoadItems(path, size > 0 && (data[0] & 1));
    settings.SaveItems(path + QStringLiteral(".saved"));
    kx::fuzz::resetPrompter();
    return 0;
}
