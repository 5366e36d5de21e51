#pragma once
// Either commander on its simulated bus, active, with the lists a user works:
// the recent-files list and the OTP address lists with their boxes.
#include "CommandLogTools.h"
#include "CommanderRig.h"
#include "kxUserHand.h"

#include <QComboBox>
#include <QLineEdit>

namespace kx::test {

class CommanderListsTest : public CommanderRigTest {
public:
    QComboBox *recent() const { return win().logTools().recentFiles(); }
    QComboBox *otpList(int index) const { return ctl<QComboBox>("cmbOTPAdr", index); }
    QLineEdit *otpBox(int index) const { return ctl<QLineEdit>("txtOTPAdr", index); }

    // Two files saved as the File menu saves them, each with a line of its own
    // ("line of the first file", "... second ..."): the list shows the last
    // path while its selected entry is the first.
    QStringList saveTwoFiles() {
        QStringList paths;
        for (const char *name : {"first", "second"}) {
            QString path = tempPath(QStringLiteral("%1.log").arg(QLatin1String(name)));
            win().logModel().setLines({QStringLiteral("T<:000012:C0 81:8 'line of the %1 file").arg(QLatin1String(name))});
            EXPECT_TRUE(win().logTools().SaveLogFile(path, false));
            win().logTools().AddRecentFile(path);
            paths << path;
        }
        win().logModel().setLines({});
        return paths;
    }
    bool logHas(const QString &part) const {
        for (const QString &l : logLines())
            if (l.contains(part))
                return true;
        return false;
    }
};

} // namespace kx::test
