// What the Qt prompter makes of a request before it shows a dialog: the file
// filters as the dialog lists them, the folder a file dialog opens in, and a
// message box wide enough for its title.
#include "kxTestFixture.h"

#include "kxPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QMessageBox>
#include <QStandardPaths>

using namespace kx;

TEST(PrompterFilters, EachDescriptionShowsItsPatternsOnce) {
    struct Case {
        const char *classic;
        const char *qt;
    };
    const Case cases[] = {
        {"I2C log files (*.log)|*.log|", "I2C log files (*.log)"},
        {"Logs|*.log|All|*.*", "Logs (*.log);;All (*.*)"},
        // The patterns in force are shown, in their own letters.
        {"I2C log files (*.Log)|*.log|", "I2C log files (*.log)"},
        // Parentheses that name no patterns of the filter are text.
        {"Logs (text)|*.log|", "Logs (text) (*.log)"},
        {"Text (*.txt;*.log)|*.txt;*.log|", "Text (*.txt;*.log)"},
        {"Text|*.txt;*.log|", "Text (*.txt *.log)"},
        {"Text Files & (*.txt)|*.txt| All Files (*.*)|*.*|", "Text Files & (*.txt);;All Files (*.*)"},
        // A Qt filter is taken as it is.
        {"Logs (*.log);;All (*)", "Logs (*.log);;All (*)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toQtFileFilter(QLatin1String(c.classic)), QLatin1String(c.qt)) << c.classic;
}

class PrompterFolders : public test::KxTest {};

TEST_F(PrompterFolders, ProposedFolderElseTheLastOneElseTheDocuments) {
    const QString proposed = tempDir.path();
    const QString last = QDir(tempDir.path()).filePath(QStringLiteral("last"));
    ASSERT_TRUE(QDir().mkpath(last));
    const QString missing = QDir(tempDir.path()).filePath(QStringLiteral("Examples/I2C examples"));
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(documents).exists())
        documents = QDir::homePath();
    struct Case {
        QString proposed, lastChosen, opens;
    };
    const Case cases[] = {
        {proposed, last, proposed},
        {missing, last, last},
        {QString(), last, last},
        // The folder the program was started from is no proposal.
        {QStringLiteral("."), last, last},
        {missing, QString(), documents},
        {QString(), missing, documents},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileDialogFolder(c.proposed, c.lastChosen), c.opens) << c.proposed.toStdString() << " / "
                                                                      << c.lastChosen.toStdString();
}

// A short text under a long title: the window manager would cut the title.
TEST(PrompterBoxes, MessageBoxIsWideEnoughForItsTitle) {
    for (int style : {int(vbOKOnly), int(vbOKCancel | vbQuestion)}) {
        const QString title = QStringLiteral("ZEPH-5180x Evaluation Kit GUI");
        const std::unique_ptr<QMessageBox> box = makeMessageBox(QStringLiteral("Application already running!"),
                                                                style, title);
        box->addButton(QMessageBox::Ok);
        box->show();
        QCoreApplication::processEvents();
        QFont titleFont = QApplication::font();
        titleFont.setBold(true);
        const QFontMetrics fm(titleFont);
        EXPECT_GE(box->width(), fm.horizontalAdvance(title) + 4 * fm.height()) << style;
        EXPECT_EQ(box->windowTitle(), title);
        EXPECT_EQ(box->text(), QStringLiteral("Application already running!"));
        box->hide();
    }
}
