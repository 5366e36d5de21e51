// "Data transfer" with its requests is one click: what it will send is checked
// before anything goes out. A refused click sends nothing, stores nothing in
// the list of frames, logs nothing and shows one box that names what was
// refused. A run of the command list meets a refused setting once.
#include "LinTestSupport.h"

#include "RunHaltCtrl.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"
#include "clsLIN.h"
#include "kxHexText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

using kx::test::bytes;

namespace {

QString tokenRefusal(const char *from) {
    return QStringLiteral("ParseByteFromHexStream: Incorrect data: %1\ntwo-digit hex stream is expected\n"
                          "Example: \"01 02 FF\"")
        .arg(QLatin1String(from));
}

const QByteArray kRequest = bytes({0x00, 0x55, 0x7D});

} // namespace

class LinDataTransferClickTest : public LinSlaveTest {
protected:
    void SetUp() override {
        startOnSlave();
        frmLIN &p = panel();
        p.mnuMode_Pro->trigger();  // the manual frames are Pro controls
        p.show();
        QTest::mouseClick(p.chk7DRequests, Qt::LeftButton);
        standardSettings();
    }
    // "Send requests" ticked, count 3, request 7D, checksum calculated.
    void standardSettings() {
        frmLIN &p = panel();
        p.txtFrameTimeout->setText(QStringLiteral("250"));
        p.txtRequestsCount->setText(QStringLiteral("3"));
        p.txtRequestFrame->setText(QStringLiteral("7D"));
        p.chkForsed->setChecked(false);
        p.chkSum->setChecked(true);
        p.txtSum->setText(QStringLiteral("0"));
        p.txtSyncField->setText(QStringLiteral("55"));
        p.txtSyncCountDown->setText(QStringLiteral("100"));
        p.txtIntercharDelay->setText(QStringLiteral("0"));
    }
    QStringList listed() {
        QStringList out;
        for (int i = 0; i < panel().cmbPatternToSend->count(); ++i)
            out << panel().cmbPatternToSend->itemText(i);
        return out;
    }
};

TEST_F(LinDataTransferClickTest, ARefusedClickSendsNothingStoresNothingAndSaysWhatInOneBox) {
    frmLIN &p = panel();
    struct Case {
        const char *name;
        const char *frame;
        std::function<void()> set;  // what differs from the standard settings
        QByteArray wire;            // what the slave receives
        QStringList boxes;
    };
    const QByteArray goodFrame = bytes({0x00, 0x55, 0x3C, 0x01, 0x02, 0xFC});
    const Case cases[] = {
        {"good click", "3C 01 02", [] {}, goodFrame + kRequest + kRequest + kRequest, {}},
        {"token that is no byte", "3C ZZ 02", [] {}, {}, {tokenRefusal("ZZ 02")}},
        {"token with a radix prefix", "3C 0x01 02", [] {}, {}, {tokenRefusal("0x01 02")}},
        {"forced checksum above a byte", "3C 01 03",
         [&] {
             QTest::mouseClick(p.chkForsed, Qt::LeftButton);
             p.txtSum->setText(QStringLiteral("100"));
         },
         {},
         {UtiLib::HexByteRefusal(QStringLiteral("Checksum forced to"), QStringLiteral("100"))}},
        {"request that is no byte", "3C 01 04", [&] { p.txtRequestFrame->setText(QStringLiteral("7G")); }, {},
         {tokenRefusal("7G")}},
        {"request with a radix prefix", "3C 01 05", [&] { p.txtRequestFrame->setText(QStringLiteral("0x7D")); }, {},
         {tokenRefusal("0x7D")}},
        {"request count beyond 16 bits", "3C 01 06", [&] { p.txtRequestsCount->setText(QStringLiteral("40000")); },
         {}, {QStringLiteral("6:Overflow\nCount: 40000")}},
        {"frame time-out beyond 32 bits", "3C 01 07", [&] { p.txtFrameTimeout->setText(QStringLiteral("1e10")); },
         {}, {QStringLiteral("6:Overflow\nFrame timeout [ms]: 1e10")}},
        {"Sync Field that is no byte", "3C 01 08", [&] { p.txtSyncField->setText(QStringLiteral("ZZ")); }, {},
         {UtiLib::HexByteRefusal(QStringLiteral("Sync Field"), QStringLiteral("ZZ"))}},
        {"break beyond 32 bits", "3C 01 09", [&] { p.txtSyncCountDown->setText(QStringLiteral("1e10")); }, {},
         {QStringLiteral("6:Overflow\nclsLIN.FrameTransferArrayCOM(Syncbreak duration: 1e10)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standardSettings();
        c.set();
        p.cmbPatternToSend->setEditText(QLatin1String(c.frame));
        const QStringList listedBefore = listed();
        p.commandList().clear();
        slave->clearRecords();
        prompter.clear();
        QTest::mouseClick(p.cmdLIN, Qt::LeftButton);
        idle(300);  // a frame time-out would have completed a frame by now
        EXPECT_EQ(slave->received(), c.wire) << slave->received().toHex(' ').toStdString();
        EXPECT_EQ(prompter.msgBoxTexts(), c.boxes);
        QStringList lines = p.commandList().lines();
        lines.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("==:")); });
        if (c.boxes.isEmpty()) {
            // The frame and its three requests, each logged; the frame is stored.
            ASSERT_EQ(lines.filter(QStringLiteral("T<:")).size(), 4) << lines.join('|').toStdString();
            EXPECT_TRUE(lines.filter(QStringLiteral("T<:")).first().endsWith(QStringLiteral(":3C 01 02 FC'")));
            EXPECT_TRUE(listed().contains(QStringLiteral("3C 01 02")));
            EXPECT_EQ(p.cmbPatternToSend->currentText(), QStringLiteral("3C 01 02"));
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
            EXPECT_EQ(listed(), listedBefore);
        }
    }
}

// A run of the command list is one action too: a setting that refuses every
// frame says so once. Each frame is still refused and counted in the log, and
// the run goes on to its end.
TEST_F(LinDataTransferClickTest, ARunMeetsARefusedSettingOnce) {
    frmLIN &p = panel();
    struct Case {
        const char *name;
        std::function<void()> set;
        QString box;
        int errorLines;  // "!" lines: one per frame the master refused with an error
    };
    const Case cases[] = {
        {"Sync Field that is no byte", [&] { p.txtSyncField->setText(QStringLiteral("ZZ")); },
         UtiLib::HexByteRefusal(QStringLiteral("Sync Field"), QStringLiteral("ZZ")), 0},
        {"break beyond 32 bits", [&] { p.txtSyncCountDown->setText(QStringLiteral("1e10")); },
         QStringLiteral("6:Overflow\nclsLIN.FrameTransferArrayCOM(Syncbreak duration: 1e10)"), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standardSettings();
        c.set();
        p.commandList().clear();
        p.commandList().addToLog(QStringLiteral("T<:000000:3C 01 02'first"));
        p.commandList().addToLog(QStringLiteral("T<:000010:3C 03 04'second"));
        p.commandList().addToLog(QStringLiteral("T<:000010:3C 05 06'third"));
        p.commandList().setCurrentLine(0);
        slave->clearRecords();
        prompter.clear();
        emit p.cmdCtrlRun->Run();
        idle(300);
        EXPECT_TRUE(slave->received().isEmpty()) << slave->received().toHex(' ').toStdString();
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{c.box});
        EXPECT_EQ(p.commandList().lines().filter(QStringLiteral("errors counted")).size(), c.errorLines)
            << p.commandList().lines().join('|').toStdString();
        // The next run is another action: it says it again.
        prompter.clear();
        p.commandList().setCurrentLine(0);
        emit p.cmdCtrlRun->Run();
        idle(300);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList{c.box});
    }
}
