// The LIN panel's number boxes with any text, typed or restored from the
// panel's settings file, then read by the master as it reads them: its
// properties, the frame time-out, a serial frame (the port stays closed) with
// its sync field, the break, the intercharacter pause, the forced checksum and
// the request count of "Data transfer".
// A number may only end in overflow (6) or type mismatch (13), never in an
// undefined conversion.
// MaxLen: 65536
#include "kxFuzz.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/LinNumbers.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "clsSaveLoadSettings.h"
#include "core/runtime/UtiLib.h"
#include "kxError.h"
#include "kxTextFile.h"
#include "ports/serial/kxSerialControl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStringList>
#include <cstdlib>
#include <limits>

namespace {

struct Master {
    clsLIN lin;
    frmLIN *panel = nullptr;
    Master() {
        lin.Init(nullptr, false);
        panel = static_cast<frmLIN *>(lin.F());
        lin.setSendDummyFrames(false);
    }
};

Master &master() {
    static Master *m = new Master;  // lives for the whole run, as the application does
    return *m;
}

// Errors a reader of a number may raise; anything else is a fault.
template <typename F>
void expectNumberErrorOnly(F call, bool portErrorsToo = false) {
    try {
        call();
    } catch (const kx::Error &e) {
        const long n = e.number();
        if (n == kx::errOverflow || n == kx::errTypeMismatch)
            return;
        if (portErrorsToo && n == kx::comPortNotOpen)
            return;
        std::abort();
    }
}

QString settingsFile(const QStringList &names, const QStringList &values) {
    QString text = QStringLiteral("[kxLib Form Settings Configuration File]\r\nName=frmLIN\r\nCaption=\"LIN master\"\r\n");
    for (int i = 0; i < names.size(); ++i)
        text += QStringLiteral("\r\n[%1]\r\nText=\"%2\"\r\n").arg(names[i], values.value(i));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    Master &m = master();
    frmLIN &p = *m.panel;
    const QStringList fields = kx::fuzz::text(data + 1, size - 1).split(QLatin1Char('\n'));
    const QList<QLineEdit *> boxes = {p.txtFrameTimeout,  p.txtDummyInterval, p.txtSyncCountDown, p.txtIntercharDelay,
                                      p.txtRequestsCount, p.txtSum,           p.txtSyncField};
    if (data[0] & 1) {
        QStringList names;
        for (QLineEdit *box : boxes)
            names << box->objectName();
        const QByteArray file = kx::toAnsi(settingsFile(names, fields));
        const QString path = kx::fuzz::inputFile(reinterpret_cast<const uint8_t *>(file.constData()),
                                                 size_t(file.size()), QStringLiteral("frmLIN_input.kxC"));
        p.objSaveLoad()->Init(&p);
        p.objSaveLoad()->LoadItems(path, false);
    } else {
        for (int i = 0; i < boxes.size(); ++i)
            boxes[i]->setText(fields.value(i));
    }
    if (data[0] & 2)
        p.Calibrate(0);  // no rounds per millisecond: a pause of infinite length is no number

    expectNumberErrorOnly([&] { m.lin.FrameTimeout(); });
    expectNumberErrorOnly([&] { m.lin.DummyFrameInterval(); });
    p.ResetFrameTimeout();
    expectNumberErrorOnly([&] { m.lin.SyncBreak(true); }, true);
    m.lin.WriteArray(QByteArray("\x3C\x01", 2));
    m.lin.FrameTransferStr(QStringLiteral("3C 01"), 0, false, int(linSum_Calculate));
    expectNumberErrorOnly([&] {
        const double count = LinNumbers::boxValue(p.txtRequestsCount->text());
        if (count > 0)
            LinNumbers::toInteger(count, QStringLiteral("frmLIN"));
    });
    // The forced checksum as "Data transfer" reads it: a text that is no hex
    // number is refused before the master sees it.
    qint64 forced = 0;
    if (UtiLib::ReadHexNumber(p.txtSum->text(), std::numeric_limits<qint32>::max(), &forced))
        expectNumberErrorOnly([&] { m.lin.FrameTransferStr(QStringLiteral("3C 01"), 0, false, int(forced)); });

    p.tmrFrameTimeout().stop();
    if (data[0] & 2)
        p.Calibrate(1000);
    p.commandList().clear();
    kx::fuzz::resetPrompter();
    return 0;
}
