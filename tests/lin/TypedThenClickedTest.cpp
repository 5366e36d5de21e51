// The LIN master's panel worked as a user works it: the panel active, the
// focus in a box or list, then a mouse click elsewhere. The recent-files list
// loads nothing when the user leaves it for "Data transfer"; leaving an
// interval box warns as its check says, and the value stands.
#include "LinPanelUser.h"

#include <QAbstractItemView>

namespace hand = kx::test::hand;

namespace {

class LinTypedThenClicked : public LinPanelUserTest {
protected:
    QStringList titles() const {
        QStringList out;
        for (const auto &a : prompter.asked())
            out << a.title;
        return out;
    }
};

} // namespace

// Two files saved from the File menu; the list has the focus (a click opens
// it and Esc closes it, or the Tab key), then "Data transfer": the frame goes
// out, and the command list gets its lines only.
TEST_F(LinTypedThenClicked, RecentFilesListThenDataTransferLoadsNoFile) {
    frmLIN &p = panel();
    ASSERT_TRUE(hand::activate(&p));
    saveTwoFiles();
    ASSERT_EQ(p.cmbFileSpec->count(), 2);
    const int entry = p.cmbFileSpec->currentIndex();
    const QString shown = p.cmbFileSpec->currentText();
    p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));

    for (bool byClick : {true, false}) {
        SCOPED_TRACE(byClick ? "a click and Esc" : "the Tab key");
        p.commandList().clear();
        prompter.clear();
        if (byClick) {
            hand::click(p.cmbFileSpec);
            hand::key(Qt::Key_Escape);
            EXPECT_FALSE(p.cmbFileSpec->view()->isVisible());
        }
        // The offscreen platform leaves no window active once a drop-down has
        // closed; a window manager gives the activation back.
        if (QApplication::activeWindow() != &p) {
            ASSERT_TRUE(hand::activate(&p));
        }
        if (!byClick) {
            p.cmbFileSpec->setFocus(Qt::TabFocusReason);
        }
        ASSERT_TRUE(p.cmbFileSpec->hasFocus()) << hand::focusName().toStdString();
        hand::click(p.cmdLIN);
        idle(50);
        const QStringList lines = p.commandList().lines();
        EXPECT_EQ(lines.filter(QStringLiteral("T<:")).size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.filter(QStringLiteral(" file")).isEmpty()) << lines.join('\n').toStdString();
        EXPECT_EQ(p.cmbFileSpec->currentIndex(), entry);
        EXPECT_EQ(p.cmbFileSpec->currentText(), shown);
        EXPECT_EQ(prompter.msgBoxTexts(), QStringList());
    }
}

// An interval typed, then a click into the other box or on "Data transfer":
// leaving the box runs its check, which warns and keeps the value.
TEST_F(LinTypedThenClicked, LeavingAnIntervalBoxChecksIt) {
    frmLIN &p = panel();
    ASSERT_TRUE(hand::activate(&p));
    struct Case {
        QLineEdit *frmLIN::*box;
        const char *typed;
        QLineEdit *frmLIN::*then;  // a click there; none: "Data transfer"
        QStringList titles;
        const char *ft, *di;  // the boxes before
    };
    const Case cases[] = {
        {&frmLIN::txtDummyInterval, "50", &frmLIN::txtFrameTimeout, {"Dummy interval to low?"}, "20", "400"},
        {&frmLIN::txtDummyInterval, "400", &frmLIN::txtFrameTimeout,
         {"Dummy frame interval lower than frame timeout interval?"}, "500", "1000"},
        {&frmLIN::txtFrameTimeout, "500", &frmLIN::txtDummyInterval,
         {"Frame timeout interval larger than dumme frame interval?"}, "50", "400"},
        {&frmLIN::txtFrameTimeout, "500", nullptr, {"Frame timeout interval larger than dumme frame interval?"}, "50",
         "400"},
        {&frmLIN::txtDummyInterval, "50", nullptr, {"Dummy interval to low?"}, "20", "400"},
        {&frmLIN::txtFrameTimeout, "100", &frmLIN::txtDummyInterval, {}, "50", "400"},
        {&frmLIN::txtDummyInterval, "500", &frmLIN::txtFrameTimeout, {}, "50", "400"},
    };
    p.cmbPatternToSend->setEditText(QStringLiteral("3C 01 02"));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.box == &frmLIN::txtDummyInterval ? "dummy interval" : "frame time-out") + " \"" +
                     c.typed + "\", then " + (c.then ? "the other box" : "Data transfer"));
        p.txtFrameTimeout->setText(QLatin1String(c.ft));
        p.txtDummyInterval->setText(QLatin1String(c.di));
        hand::typeInto(p.*c.box, QLatin1String(c.typed));
        prompter.clear();
        hand::click(c.then ? static_cast<QWidget *>(p.*c.then) : p.cmdLIN);
        idle(50);
        QStringList asked = titles();
        asked.removeAll(QString());  // a refusal of the transfer has no title
        EXPECT_EQ(asked, c.titles);
        EXPECT_EQ((p.*c.box)->text(), QLatin1String(c.typed));
    }
}
