#pragma once
// The LIN master's panel on the simulated slave, in Pro mode, shown, with a
// frame time-out that leaves room for a loaded machine and no requests after a
// frame: the panel a user works.
#include "LinTestSupport.h"
#include "QtPrinters.h"
#include "kxUserHand.h"

#include "buses/cmdlist/CommandListModel.h"
#include "buses/lin/frmLIN.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

class LinPanelUserTest : public LinSlaveTest {
protected:
    void SetUp() override {
        startOnSlave();
        panel().mnuMode_Pro->trigger();
        panel().show();
        panel().txtFrameTimeout->setText(QString::number(kRoomyFrameTimeoutMs));
        panel().chk7DRequests->setChecked(false);
    }
    // Two files saved from the File menu, the first with frame 3C 0A, the
    // second with 3C 0B; `line` writes each file's line ("%1" its frame).
    QStringList saveTwoFiles(const QString &line = QStringLiteral("T<:000001:3C %1:0 '")) {
        QStringList paths;
        for (const char *name : {"first", "second"}) {
            paths << tempPath(QStringLiteral("%1.lin").arg(QLatin1String(name)));
            panel().commandList().clear();
            panel().commandList().addToLog(line.arg(paths.size() == 1 ? "0A" : "0B"));
            prompter.answerFile(paths.last());
            panel().findChild<QAction *>(QStringLiteral("mnuLiN_Save"))->trigger();
            EXPECT_TRUE(QFile::exists(paths.last()));
        }
        return paths;
    }
};
