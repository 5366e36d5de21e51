// The interface box sends a lone identifier as a header and a longer frame
// only from three bytes on. "Data transfer" knows that before anything goes
// out: a frame or a request of two bytes refuses the click on the box with the
// box's one message, nothing written to the box, nothing logged and nothing
// added to the list of frames, while the serial path sends every frame. A run
// of the command list, or any other caller of the master, meets the same
// refusal: the frame is neither sent nor logged as sent, nor taken for sent.
#include "LinClickPaths.h"
#include "RunHaltCtrl.h"

#include "kxPrompter.h"

#include <functional>

namespace {

const QString kShortFrame = QStringLiteral("Data should be at least 3 bytes!");
const QString kShortFrameTitle = QStringLiteral("Too few data bytes!");

// What one frame puts out on a path: what the serial peer receives (bytes
// after the break) or the box's frame command, and its "T<:" line without the
// time field. No wire: the path cannot send the frame.
struct Out {
    const char *wire;
    const char *sent;
};
constexpr Out kRefused = {nullptr, nullptr};

// One frame of a click: its text, whether "Send Check Sum" is ticked (the
// requests never carry a checksum), and what it puts out on each path.
struct Unit {
    const char *text;
    bool sum;
    Out serial;
    Out box;
};

// The click's frame: 0 to 3 bytes, with the checksum calculated or not.
const Unit kFrames[] = {
    {"", true, {"", ""}, {"", ""}},
    {"3C", true, {"00 55 3c ff", "T<:3C FF'"}, {"5a 11 07 3c", "T<:3C'"}},
    {"3C 01", true, {"00 55 3c 01 fe", "T<:3C 01 FE'"}, kRefused},
    {"3C 01 02", true, {"00 55 3c 01 02 fc", "T<:3C 01 02 FC'"}, {"5a 10 01 3c 01 02 fc", "T<:3C 01 02 FC'"}},
    {"", false, {"", ""}, {"", ""}},
    {"3C", false, {"00 55 3c", "T<:3C'"}, {"5a 11 07 3c", "T<:3C'"}},
    {"3C 01", false, {"00 55 3c 01", "T<:3C 01'"}, kRefused},
    {"3C 01 02", false, {"00 55 3c 01 02", "T<:3C 01 02'"}, {"5a 10 01 3c 01 02", "T<:3C 01 02'"}},
};
// The requests: 0 to 3 bytes (none go out without a request frame).
const Unit kRequests[] = {
    {"", false, {"", ""}, {"", ""}},
    {"7D", false, {"00 55 7d", "T<:7D'"}, {"5a 11 07 7d", "T<:7D'"}},
    {"3C 01", false, {"00 55 3c 01", "T<:3C 01'"}, kRefused},
    {"3C 01 02", false, {"00 55 3c 01 02", "T<:3C 01 02'"}, {"5a 10 01 3c 01 02", "T<:3C 01 02'"}},
};

} // namespace

class LinBoxFrameLengthTest : public LinClickPathsTest {
protected:
    // The box's refusal, exactly one.
    void expectOneRefusal() {
        ASSERT_EQ(prompter.msgBoxTexts(), QStringList{kShortFrame});
        EXPECT_EQ(prompter.last()->title, kShortFrameTitle);
        EXPECT_EQ(prompter.last()->style, kx::vbOKOnly | kx::vbCritical);
    }
    QStringList sentLines() { return logLines().filter(QRegularExpression(QStringLiteral("^T<:"))); }
    // Runs the panel's command list from its first line and lets it end.
    void runList(const QStringList &lines) {
        frmLIN &p = panel();
        p.commandList().clear();
        for (const QString &l : lines)
            p.commandList().addToLog(l);
        p.commandList().setCurrentLine(0);
        if (box) {
            box->clearRecords();
            for (int i = 0; i < 4; ++i)
                box->queueFrameAnswer(QByteArray("\x11\x22\x33", 3));
        }
        if (slave)
            slave->clearRecords();
        prompter.clear();
        events.clear();
        emit p.cmdCtrlRun->Run();
        idle(50);
    }
    void clickTable(bool refusedOnes);
};

// Every click of a frame and requests of 0 to 3 bytes, "Send Check Sum"
// ticked and not, two requests, on both paths; refused: only the clicks that
// meet a frame the path cannot send, else only the others.
void LinBoxFrameLengthTest::clickTable(bool refusedOnes) {
    for (bool boxPath : {false, true}) {
        startOn(boxPath);
        frmLIN &p = panel();
        setRequests(true);
        p.txtRequestsCount->setText(QStringLiteral("2"));
        // The box waits for no slave's answer.
        if (boxPath)
            p.txtFrameTimeout->setText(QStringLiteral("20"));
        for (const Unit &f : kFrames) {
            for (const Unit &r : kRequests) {
                const Out fo = boxPath ? f.box : f.serial;
                const Out ro = boxPath ? r.box : r.serial;
                const bool refused = !fo.wire || !ro.wire;
                if (refused != refusedOnes)
                    continue;
                SCOPED_TRACE(std::string(boxPath ? "box" : "serial") + (f.sum ? ", checksum" : ", no checksum") +
                             ", frame \"" + f.text + "\", request \"" + r.text + "\"");
                p.chkSum->setChecked(f.sum);
                p.txtRequestFrame->setText(QLatin1String(r.text));
                QStringList wire, logged;
                if (!refused) {
                    for (const Out &o : {fo, ro, ro}) {
                        if (*o.wire) {
                            wire << QLatin1String(o.wire);
                            logged << QLatin1String(o.sent);
                        }
                    }
                }
                // The serial peer reads one stream.
                if (!boxPath && !wire.isEmpty())
                    wire = QStringList{wire.join(QLatin1Char(' '))};
                const QStringList listedBefore = listed();
                click(nullptr, f.text);
                EXPECT_EQ(sent(), wire);
                EXPECT_EQ(sentLines(), logged) << logLines().join('|').toStdString();
                if (refused) {
                    expectOneRefusal();
                    EXPECT_TRUE(box->written().isEmpty()) << box->written().size();
                    EXPECT_TRUE(logLines().isEmpty()) << logLines().join('|').toStdString();
                    EXPECT_TRUE(events.isEmpty()) << events.join('|').toStdString();
                    EXPECT_EQ(listed(), listedBefore);
                } else {
                    EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
                    EXPECT_EQ(p.cmbPatternToSend->currentText(), QLatin1String(f.text));
                    EXPECT_TRUE(listed().contains(QLatin1String(f.text)));
                }
            }
        }
    }
}

TEST_F(LinBoxFrameLengthTest, AClickOfFramesItsPathCanSendSendsThemAll) { clickTable(false); }

// A frame or a request of two bytes through the box: the box's one message,
// nothing written to the box, nothing logged, nothing added to the list of frames.
TEST_F(LinBoxFrameLengthTest, AClickWithAFrameTheBoxCannotSendIsRefusedWithOneBox) { clickTable(true); }

// The lines of a run: lone identifiers, two and three bytes, with gaps.
const QStringList kRunLines = {
    QStringLiteral("T<:000000:3C'one'"),        QStringLiteral("T<:000010:3C 01'two'"),
    QStringLiteral("T<:000010:3C 01 02'three'"), QStringLiteral("T<:000010:3C 03'two again'"),
    QStringLiteral("T<:000010:3C 03 04'three again'"),
};

// A run of the command list sends every line on the serial path, and through
// the box every line but those of two bytes, with and without "Send Check Sum".
TEST_F(LinBoxFrameLengthTest, ARunSendsAndLogsEveryLineItsPathCanSend) {
    struct Case {
        bool boxPath;
        bool sum;
        QStringList sent;  // "T<:" lines of the run, without their time field
    };
    const Case cases[] = {
        {false, false,
         {"T<:3C'one", "T<:3C 01'two", "T<:3C 01 02'three", "T<:3C 03'two again", "T<:3C 03 04'three again"}},
        {false, true,
         {"T<:3C FF'one", "T<:3C 01 FE'two", "T<:3C 01 02 FC'three", "T<:3C 03 FC'two again",
          "T<:3C 03 04 F8'three again"}},
        {true, false, {"T<:3C'one", "T<:3C 01 02'three", "T<:3C 03 04'three again"}},
        {true, true, {"T<:3C'one", "T<:3C 01 02 FC'three", "T<:3C 03 04 F8'three again"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.boxPath ? "box" : "serial") + (c.sum ? ", checksum" : ", no checksum"));
        startOn(c.boxPath);
        panel().chkForsed->setChecked(false);
        panel().chkSum->setChecked(c.sum);
        QStringList lines = kRunLines;
        if (c.boxPath)
            lines.removeIf([](const QString &l) { return l.contains(QStringLiteral("two")); });
        runList(lines);
        // The run's own lines follow the list it ran.
        EXPECT_EQ(sentLines().mid(lines.size()), c.sent);
        EXPECT_TRUE(prompter.msgBoxTexts().isEmpty()) << prompter.msgBoxTexts().join('|').toStdString();
    }
}

// Through the box a line of two bytes is refused, whether "Send Check Sum"
// adds its byte or not (the box takes that byte as the frame's checksum, not
// as data): not sent, not logged, one box for the run however many such lines
// it meets, frames going out between them; the next run is another action
// and says it again.
TEST_F(LinBoxFrameLengthTest, ARunThroughTheBoxRefusesItsTwoByteLinesWithOneBox) {
    for (bool sum : {false, true}) {
        SCOPED_TRACE(sum ? "checksum" : "no checksum");
        startOn(true);
        panel().chkForsed->setChecked(false);
        panel().chkSum->setChecked(sum);
        const QStringList sentByRun =
            sum ? QStringList{"T<:3C'one", "T<:3C 01 02 FC'three", "T<:3C 03 04 F8'three again"}
                : QStringList{"T<:3C'one", "T<:3C 01 02'three", "T<:3C 03 04'three again"};
        for (int run = 0; run < 2; ++run) {
            runList(kRunLines);
            EXPECT_EQ(sentLines().mid(kRunLines.size()), sentByRun);
            expectOneRefusal();
            for (const QString &e : std::as_const(events))
                EXPECT_FALSE(e.contains(QStringLiteral("two"))) << e.toStdString();
            // Only whole frames and headers reached the box.
            QStringList transmits;
            for (const QByteArray &report : box->written())
                if (report.mid(1).startsWith(QByteArray("\x5A\x10", 2)))
                    transmits << QString::fromLatin1(report.mid(4, 3).toHex(' '));
            EXPECT_EQ(transmits, (QStringList{"3c 01 02", "3c 03 04"}));
        }
    }
}

// The master refuses such a frame from any caller before the box is
// addressed (no channel selected, no separator, nothing shown as sent), and
// does not take it for sent: what depends on a frame that went out does not
// follow it. The box itself, asked directly, refuses the same frames.
TEST_F(LinBoxFrameLengthTest, TheMasterAndTheBoxRefuseTheSameFrames) {
    startOn(true);
    clsRizIra *r = GetSharedRizIra();
    for (int length = 1; length <= 6; ++length) {
        SCOPED_TRACE(length);
        const QByteArray frame = QByteArray("\x3C\x01\x02\x03\x04\x05", 6).left(length);
        // A header, or a frame of three bytes or more.
        const bool sendable = length != 2;
        // The master, as the commander calls it.
        box->clearRecords();
        box->queueFrameAnswer(QByteArray("\x11\x22\x33", 3));
        prompter.clear();
        panel().commandList().clear();
        events.clear();
        panel().cmbPatternToSend->setEditText(QStringLiteral("kept"));
        lin->FrameTransferStr(QString::fromLatin1(frame.toHex(' ')), 0, false, int(linSum_Calculate),
                              QStringLiteral("d"));
        EXPECT_EQ(lin->LastFrameSent(), sendable);
        EXPECT_EQ(lin->LastTransferOk(), sendable);
        EXPECT_EQ(box->written().isEmpty(), !sendable);
        EXPECT_EQ(logLines().isEmpty(), !sendable) << logLines().join('|').toStdString();
        EXPECT_EQ(events.isEmpty(), !sendable) << events.join('|').toStdString();
        if (sendable) {
            EXPECT_TRUE(prompter.msgBoxTexts().isEmpty());
        } else {
            expectOneRefusal();
            EXPECT_EQ(panel().cmbPatternToSend->currentText(), QStringLiteral("kept"));
        }
        // The box's own transmit, a lone identifier included (it would send
        // that as a header only when asked for an answer).
        if (length < 2)
            continue;
        prompter.clear();
        r->setChannel(RizIra_channel_LiN);
        box->clearRecords();
        r->MasterTransmit(frame + QByteArray(1, '\0'), -1);
        EXPECT_EQ(box->written().isEmpty(), !sendable);
        EXPECT_EQ(prompter.msgBoxTexts().isEmpty(), sendable);
        EXPECT_EQ(r->Error().Code.toInt(), 0);
    }
}

// The box that refuses a frame the interface box cannot send lets events run,
// with a click or a run on the stack: the user may click "Data transfer" again
// (a frame the box sends), stop the run, close the panel or have it unloaded.
// The refused frame never goes out nor into the log, and a panel that was not
// unloaded sends again afterwards.
TEST_F(LinBoxFrameLengthTest, WhatHappensWhileTheBoxOfAFrameItCannotSendIsShown) {
    const struct {
        const char *what;
        std::function<void(frmLIN &)> inTheBox;
        bool panelStays = true;  // an unloaded panel is the program's end
        bool stopsTheRun = false;
    } actions[] = {
        {"Data transfer clicked with a whole frame",
         [](frmLIN &p) {
             p.cmbPatternToSend->setEditText(QStringLiteral("3C 05 06"));
             QTest::mouseClick(p.cmdLIN, Qt::LeftButton);
             idle(50);
         }},
        {"the run stopped", [](frmLIN &p) { emit p.cmdCtrlRun->Stop(); }, true, true},
        {"the panel closed", [](frmLIN &p) { p.close(); }},
        {"the panel unloaded", [](frmLIN &p) { p.Unload(); }, false},
    };
    const QStringList run = {QStringLiteral("T<:000000:3C 01 02'three'"), QStringLiteral("T<:000010:3C 01'two'"),
                             QStringLiteral("T<:000010:3C 03 04'three again'")};
    // What went out and what the frames logged after the lines of the run.
    const auto neverSent = [this](qsizetype listed) {
        for (const QString &s : sent())
            EXPECT_FALSE(s.endsWith(QStringLiteral("3c 01")) || s.contains(QStringLiteral("3c 01 fc")))
                << s.toStdString();
        for (const QString &l : logLines().mid(listed))
            EXPECT_FALSE(l.contains(QStringLiteral("3C 01'")) || l.contains(QStringLiteral("3C 01 FC'")))
                << l.toStdString();
    };
    for (bool running : {false, true}) {
        for (const auto &a : actions) {
            SCOPED_TRACE(std::string(running ? "a run" : "a click") + ", " + a.what);
            startOn(true);
            frmLIN &p = panel();
            p.chkForsed->setChecked(false);
            setRequests(false);
            p.txtFrameTimeout->setText(QStringLiteral("20"));
            prompter.whileNextBoxIsOpen([&] { a.inTheBox(p); });
            if (running) {
                runList(run);
                idle(200);
            } else {
                click(nullptr, "3C 01");
            }
            ASSERT_FALSE(prompter.msgBoxTexts().isEmpty());
            EXPECT_EQ(prompter.msgBoxTexts().first(), kShortFrame);
            neverSent(running ? run.size() : 0);
            if (running && a.stopsTheRun) {
                EXPECT_FALSE(sent().contains(QStringLiteral("5a 10 01 3c 03 04 f8"))) << sent().join('|').toStdString();
            }

            // The panel, shown again, sends again.
            if (!a.panelStays)
                continue;
            lin->Show();
            click(nullptr, "3C 07 08");
            EXPECT_EQ(sent(), QStringList{QStringLiteral("5a 10 01 3c 07 08 f0")});
        }
    }
}
