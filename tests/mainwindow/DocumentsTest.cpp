// The Documents and Help menus look below the document folder, take the first
// match of a wildcard name, hand it to the desktop and say when nothing is there.
#include "MainWindowTestSupport.h"
#include "kxControls.h"
#include "kxTestFiles.h"

#include <QDir>

namespace kx::test {
namespace {

// Builds a small document folder under the test's temporary directory, starts the main window,
// triggers menu actions, and compares what reached the desktop and the message boxes with the
// expected path or text. Files are put in place before the window starts, and a menu item is
// triggered only after that. The expected URLs and box texts are built from the same folder as the
// files, so they match wherever the temporary directory lies.
class DocumentsTest : public MainWindowTest {
protected:
    QString docs() const { return tempDir.filePath(QStringLiteral("docs")); }
    // A path ending in '/' makes just a folder; other paths become a small file, with its parent
    // folders made first. A failed assertion only leaves this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too.
    void put(const QString &relative) {
        const QString path = QDir(docs()).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        if (!relative.endsWith('/'))
            ASSERT_NO_FATAL_FAILURE(writeBytes(path, "%PDF"));
        else
            QDir().mkpath(path);
    }
    // Finds the action by control array name and index; a missing element or one that is not a
    // QAction fails the assertion before it is used.
    void trigger(const char *array, int index) {
        auto *a = qobject_cast<QAction *>(ctrlArrayElement(main.get(), QLatin1String(array), index));
        ASSERT_TRUE(a) << array << index;
        a->trigger();
    }
    QUrl url(const QString &relative) const { return QUrl::fromLocalFile(QDir(docs()).filePath(relative)); }
    QString notFound(const QString &relative) const {
        return "Document not found:\r\n" + QDir::toNativeSeparators(QDir(docs()).filePath(relative));
    }
};

TEST_F(DocumentsTest, EachItemOpensItsDocumentOrNamesWhereItLooked) {
    ASSERT_NO_FATAL_FAILURE(put("Datasheets/ZEPH_51801_DS_Rev2.pdf"));
    // With case ignored the names first differ at Rev1 against Rev2, so this one wins; a
    // case-sensitive order would put "ZEPH" before "Zeph" and pick Rev2.
    ASSERT_NO_FATAL_FAILURE(put("Datasheets/Zeph_51801_DS_Rev1.pdf"));
    ASSERT_NO_FATAL_FAILURE(put("Datasheets/zeph_51803_ds_rev1.PDF"));
    // Matches the name part of item 4's pattern but not its .pdf ending, so that item must still
    // report nothing found.
    ASSERT_NO_FATAL_FAILURE(put("Datasheets/ZEPH_51804_DS.txt"));
    ASSERT_NO_FATAL_FAILURE(put("ZEPH-5180x_EvalKit_GUI_Manual.pdf"));
    ASSERT_NO_FATAL_FAILURE(put("HexConvertStallUVd.xls"));
    ASSERT_NO_FATAL_FAILURE(put("Presentations/ZEPH-5180x_EvalKit_GUI_Basics_D20070315.mht"));
    ASSERT_NO_FATAL_FAILURE(start());

    struct Case {
        const char *array;
        int index;
        QString opened;    // relative path, empty when nothing opens
        // When both strings are empty, as for Help items 2 and 8, the item must neither open a
        // document nor show a box.
        QString searched;  // the box's path when nothing matches
    };
    const Case cases[] = {
        {"mnuZEPH_Datasheets", 1, "Datasheets/Zeph_51801_DS_Rev1.pdf", {}},  // first in name order, case ignored
        {"mnuZEPH_Datasheets", 2, {}, "Datasheets/*51802_DS*.pdf"},
        {"mnuZEPH_Datasheets", 3, "Datasheets/zeph_51803_ds_rev1.PDF", {}},
        {"mnuZEPH_Datasheets", 4, {}, "Datasheets/*51804_DS*.pdf"},
        {"mnuZEPH_Datasheets", 5, {}, "Datasheets/*QRB90417_Rev0_14*.pdf"},
        {"mnuZEPH", 11, "HexConvertStallUVd.xls", {}},
        {"mnuZEPH", 12, {}, "Application_Notes/"},
        {"mnuZEPH", 13, "Presentations", {}},
        {"mnuHelp", 1, "ZEPH-5180x_EvalKit_GUI_Manual.pdf", {}},
        {"mnuHelp", 2, {}, {}},
        {"mnuHelp", 3, "Presentations/ZEPH-5180x_EvalKit_GUI_Basics_D20070315.mht", {}},
        {"mnuHelp", 4, {}, "Presentations/ZEPH-5180x_EvalKit_LIN_Set_Up_D20070315.mht"},
        {"mnuHelp", 7, {}, "Presentations/ZEPH-5180x_EvalKit_GUI_I2C_D20070315.mht"},
        {"mnuHelp", 8, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.array << "(" << c.index << ")");
        desktop.opened.clear();
        prompter.clear();
        ASSERT_NO_FATAL_FAILURE(trigger(c.array, c.index));
        // With nothing opened, value(0) yields an empty QUrl, whose text equals the empty string
        // expected.
        EXPECT_EQ(desktop.opened.value(0).toString().toStdString(),
                  c.opened.isEmpty() ? std::string() : url(c.opened).toString().toStdString());
        // The comparison above sees the first entry only, so this catches a second document being
        // opened.
        EXPECT_LE(desktop.opened.size(), 1);
        EXPECT_EQ(prompter.msgBoxTexts().join('|').toStdString(),
                  c.searched.isEmpty() ? std::string() : notFound(c.searched).toStdString());
    }
}

TEST_F(DocumentsTest, DocumentNothingOpensIsNamedInABox) {
    ASSERT_NO_FATAL_FAILURE(put("HexConvertStallUVd.xls"));
    ASSERT_NO_FATAL_FAILURE(start());
    // The file exists, so the lookup succeeds and the refusal comes from the desktop, which calls
    // for a different text than a missing document.
    desktop.opens = false;
    ASSERT_NO_FATAL_FAILURE(trigger("mnuZEPH", 11));
    EXPECT_EQ(prompter.msgBoxTexts(),
              QStringList{"No program could open the document:\r\n" +
                          QDir::toNativeSeparators(QDir(docs()).filePath("HexConvertStallUVd.xls"))});
    EXPECT_EQ(prompter.last()->title, "ZEPH-5180x Evaluation Kit GUI");
}

TEST_F(DocumentsTest, TheCurrentDirectoryDoesNotMatter) {
    ASSERT_NO_FATAL_FAILURE(put("HexConvertStallUVd.xls"));
    ASSERT_NO_FATAL_FAILURE(start());
    const QString before = QDir::currentPath();
    // Changed after the start, so a lookup relative to the current directory at click time would
    // miss the file.
    QDir::setCurrent(QDir::rootPath());
    ASSERT_NO_FATAL_FAILURE(trigger("mnuZEPH", 11));
    QDir::setCurrent(before);
    EXPECT_EQ(desktop.opened, QList<QUrl>{url("HexConvertStallUVd.xls")});
}

} // namespace
} // namespace kx::test
