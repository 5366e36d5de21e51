// The results file and the results table: opening and creating the file, bad
// files, columns of any device id, clearing and recreating, rows filled by
// column name, the text for the clipboard and the grid's column layout.
#include "SweepTestSupport.h"
#include "kxFullDisk.h"
#include "kxTestFiles.h"

#include "core/services/kxGlobals.h"
#include "kxError.h"
#include "kxTwips.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSqlQueryModel>
#include <unistd.h>

using namespace sweeptest;

namespace {

// These tests work on clsDB itself. Init() is given a folder and opens or creates Sweeper.db in
// it. A failure shows as one message box and IsOpen() being false, not as an exception, so both
// are checked together. Several tests close one clsDB at the end of a block and open the file with
// another, to see what really reached the disk.
class ResultsDatabase : public kx::test::KxTest {};

QString journalMode(const clsDB &db) {
    QSqlQuery q(db.Conn());
    q.exec(QStringLiteral("PRAGMA journal_mode"));
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

TEST_F(ResultsDatabase, MissingFileIsCreatedWithBothTables) {
    clsDB db;
    db.Init(tempDir.path());
    ASSERT_TRUE(db.IsOpen());
    EXPECT_EQ(db.FileSpec(), tempPath("Sweeper.db"));
    EXPECT_TRUE(QFile::exists(tempPath("Sweeper.db")));
    EXPECT_EQ(db.Columns("GraphData"), QStringList{"id"});
    EXPECT_EQ(db.Columns("FormatData"), QStringList{"id"});
    QSqlQuery q(db.Conn());
    ASSERT_TRUE(q.exec("SELECT id FROM FormatData"));
    // FormatData starts with exactly one row, whose id is 0: the first next() finds it, the second
    // must find nothing. GraphData gets no such check here.
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_FALSE(q.next());
    // In write-ahead mode other connections can read the file while one writes.
    EXPECT_EQ(journalMode(db), "wal");
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

TEST_F(ResultsDatabase, EmptyFolderMeansTheApplicationFolder) {
    // The application path is shared by the whole process, so it is put back at the end for the
    // tests that follow. The inner block closes the database before that.
    const QString saved = kxGlobals::GetAppPath();
    kxGlobals::SetAppPath(tempDir.path());
    {
        clsDB db;
        db.Init(QString());
        EXPECT_TRUE(db.IsOpen());
        EXPECT_EQ(db.FileSpec(), tempPath("Sweeper.db"));
    }
    kxGlobals::SetAppPath(saved);
}

TEST_F(ResultsDatabase, ExistingFileKeepsItsTablesAndRows) {
    {
        clsDB db;
        db.Init(tempDir.path());
        // Execute() returns an error object, and isValid() means that there was an error. Hence
        // success is asserted with ASSERT_FALSE.
        ASSERT_FALSE(db.Execute("ALTER TABLE GraphData ADD COLUMN U1 TEXT(25)").isValid());
        ASSERT_FALSE(db.Execute("INSERT INTO GraphData (U1) VALUES (?)", {"1.5"}).isValid());
    }
    clsDB db;
    db.Init(tempDir.path());
    EXPECT_EQ(db.Columns("GraphData"), (QStringList{"id", "U1"}));
    // rowsOf() leaves the id out, so the row consists of U1 alone.
    EXPECT_EQ(rowsOf(db.Conn()), (QList<QStringList>{{"1.5"}}));
}

TEST_F(ResultsDatabase, BadFilesGiveOneBoxAndNoConnection) {
    struct Case { const char *what; QByteArray bytes; };
    // A plain text, a file that starts like a database but goes on with rubbish, and a block of
    // equal bytes. The length 16 is given explicitly to keep the zero byte that ends SQLite's
    // header string; with 84 more bytes the file has the 100 bytes of a database header.
    const Case cases[] = {
        {"text", QByteArray("ALTER TABLE GraphData ADD COLUMN x TEXT(25)\r\n")},
        {"header only", QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\xff')},
        {"random", QByteArray(4096, '\x5a')},
    };
    for (const Case &c : cases) {
        // The file name is fixed, so each case needs a folder of its own.
        const QString folder = tempPath(QString::fromLatin1(c.what));
        QDir().mkpath(folder);
        // A fatal failure inside a helper only leaves the helper. This macro makes it end the test
        // as well.
        ASSERT_NO_FATAL_FAILURE(kx::test::writeBytes(folder + "/Sweeper.db", c.bytes));
        prompter.clear();
        clsDB db;
        db.Init(folder);
        EXPECT_FALSE(db.IsOpen()) << c.what;
        ASSERT_EQ(prompter.count(Asked::MsgBox), 1) << c.what;
        EXPECT_EQ(prompter.last()->title, "clsDB");
        EXPECT_EQ(prompter.last()->style, kx::vbCritical);
        EXPECT_EQ(kx::test::fileBytes(folder + "/Sweeper.db"), c.bytes) << c.what;  // left as it was
    }
    // A folder that cannot hold the file.
    prompter.clear();
    clsDB db;
    // Nothing can be created under /proc, not even by root, so this case does not depend on the
    // user who runs the tests.
    db.Init("/proc/no-such-folder");
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(prompter.count(Asked::MsgBox), 1);
}

TEST_F(ResultsDatabase, AFileThatCannotBeMadeOnAFullDiskSaysWhy) {
    kx::test::FullDisk disk(tempPath("disk"));
    clsDB db;
    // Room for the file's first pages but not for its shared-memory index,
    // whose failure SQLite itself only calls "disk I/O error".
    disk.whileFull([&] { db.Init(disk.folder()); }, 8192);
    EXPECT_FALSE(db.IsOpen());
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    // The reason in brackets comes from the system. Without it the text would only speak of an I/O
    // error and not say that the disk is full.
    EXPECT_EQ(prompter.last()->prompt, "4874\ndisk I/O error (" + disk.reason() + ")");
    // With room again the file opens.
    prompter.clear();
    // The same object is opened again after its failed attempt, so Init() must leave nothing
    // behind that blocks a second try.
    db.Init(disk.folder());
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

// Child of ReadOnlyFileGivesOneBox: opens the file as a user who may not write it.
TEST_F(ResultsDatabase, DISABLED_ChildOpensReadOnlyFile) {
    // Root may write whatever the permission bits say, so the child gives up its rights first. The
    // group must change before the user: after setuid() the process may no longer change its
    // group.
    if (geteuid() == 0) {
        ASSERT_EQ(setgid(65534), 0);
        ASSERT_EQ(setuid(65534), 0);
    }
    clsDB db;
    // The DISABLED_ prefix keeps this test out of a normal run. The parent starts it by name in a
    // process of its own and hands over the folder in the environment.
    db.Init(qEnvironmentVariable("KX_SWEEP_FOLDER"));
    EXPECT_FALSE(db.IsOpen());
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    EXPECT_EQ(prompter.last()->title, "clsDB");
}

TEST_F(ResultsDatabase, ReadOnlyFileGivesOneBox) {
    const QString folder = tempPath("ro");
    QDir().mkpath(folder);
    {
        clsDB db;
        db.Init(folder);
        ASSERT_FALSE(db.Execute("ALTER TABLE GraphData ADD COLUMN U1 TEXT(25)").isValid());
        ASSERT_FALSE(db.Execute("INSERT INTO GraphData (U1) VALUES ('7')").isValid());
        // The checkpoint moves the row from the write-ahead log into the main file. Without it,
        // removing the log below would lose the table change and the row.
        ASSERT_FALSE(db.Execute("PRAGMA wal_checkpoint(TRUNCATE)").isValid());
    }
    QFile::remove(folder + "/Sweeper.db-wal");
    QFile::remove(folder + "/Sweeper.db-shm");
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(folder + "/Sweeper.db", readOnly));
    // The folder loses its write right too, so SQLite cannot create its log and index files beside
    // the database. The execute bits stay, since without them the folder could not be entered.
    ASSERT_TRUE(QFile::setPermissions(folder, readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    // The child may run as another user and has to pass through the temporary folder to get to the
    // file.
    QFile::setPermissions(tempDir.path(), QFile::permissions(tempDir.path()) | QFile::ExeOther | QFile::ExeGroup);
    const int code = runChildTest("ResultsDatabase.DISABLED_ChildOpensReadOnlyFile", {"KX_SWEEP_FOLDER=" + folder});
    // The rights come back before this process opens the file again, and so that the folder can be
    // removed afterwards.
    QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner);
    QFile::setPermissions(folder + "/Sweeper.db", readOnly | QFile::WriteOwner);
    EXPECT_EQ(code, 0);
    clsDB db;
    db.Init(folder);
    EXPECT_EQ(rowsOf(db.Conn()), (QList<QStringList>{{"7"}}));
}

// ---- The results table --------------------------------------------------------------

TEST_F(ResultsTest, ColumnsWithAndWithoutRangeRecording) {
    results->AddResultColumn("G1");
    results->AddResultColumn("M1");
    EXPECT_EQ(fields(), (QStringList{"id", "G1", "M1"}));
    results->AddResultColumn("M1");  // exists: passed over without a box
    EXPECT_EQ(fields(), (QStringList{"id", "G1", "M1"}));

    // Range recording switched on: each Range_ column at the end.
    panel.options[swpopt_OutOfRangeOnly] = true;
    // Switching the option on does not touch the table by itself; the columns come with this call,
    // for all devices present.
    results->AddRangeColumns();
    EXPECT_EQ(fields(), (QStringList{"id", "G1", "M1", "Range_G1", "Range_M1"}));
    results->AddResultColumn("M2");  // a new device brings its Range_ column along
    // M2 now stands behind the range columns of the older devices. The order in the table thus
    // depends on its history, and code must find columns by name, not by position.
    EXPECT_EQ(fields(), (QStringList{"id", "G1", "M1", "Range_G1", "Range_M1", "M2", "Range_M2"}));
    EXPECT_EQ(results->DeviceColumns(), (QStringList{"G1", "M1", "M2"}));

    results->DropResultColumn("M1");  // its Range_ column goes with it
    EXPECT_EQ(fields(), (QStringList{"id", "G1", "Range_G1", "M2", "Range_M2"}));

    panel.options[swpopt_OutOfRangeOnly] = false;
    results->DropRangeColumns();
    EXPECT_EQ(fields(), (QStringList{"id", "G1", "M2"}));
    results->AddRangeColumns();  // nothing without range recording
    EXPECT_EQ(fields(), (QStringList{"id", "G1", "M2"}));

    // An unknown name is passed over without a box, just like a column that exists already when
    // adding.
    results->DropResultColumn("nothing");
    results->DropResultColumn("id");  // the key stays
    EXPECT_EQ(fields(), (QStringList{"id", "G1", "M2"}));
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
    EXPECT_EQ(panel.pointers.mid(0, 2), (QList<int>{11, 1}));
}

TEST_F(ResultsTest, AnyDeviceIdBecomesItsOwnColumn) {
    results->AddResultColumn("U1");
    ASSERT_TRUE(results->AppendRow({{"U1", "1"}}));
    // Ids with spaces, quotes, brackets, letters beyond ASCII and pieces of SQL. They have to
    // reach SQLite as quoted identifiers with inner quotes doubled, or a statement would break or
    // run the text inside the id. The id "Range" checks that it is not taken for a range column.
    const QStringList ids = {
        "U 2", "I\"3", "x; DROP TABLE GraphData; --", "a') TEXT(25); DROP TABLE FormatData; --",
        "[b]", "it's", "Ω-meter", "Range", "\"",
    };
    panel.options[swpopt_LastInRangeOnly] = true;
    QStringList want = {"id", "U1"};
    for (const QString &id : ids) {
        EXPECT_TRUE(results->AddResultColumn(id)) << id.toStdString();
        want << id << "Range_" + id;
    }
    EXPECT_EQ(fields(), want);
    // The second table is still there, so the DROP TABLE inside an id was treated as part of the
    // name.
    EXPECT_EQ(db->Columns("FormatData"), QStringList{"id"});
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
    // Rows land under those names.
    QHash<QString, QString> values;
    for (const QString &id : ids)
        values[id] = id + "=v";
    ASSERT_TRUE(results->AppendRow(values));
    // The first place of the row is U1, which got no value. After it come "U 2" and its range
    // column, which stays empty because the row did not name it.
    EXPECT_EQ(rows().last().mid(1, 2), (QStringList{"U 2=v", ""}));
    for (const QString &id : ids)
        results->DropResultColumn(id);
    EXPECT_EQ(fields(), (QStringList{"id", "U1"}));
    EXPECT_FALSE(results->AddResultColumn(QString()));  // no device has an empty id
    EXPECT_EQ(fields(), (QStringList{"id", "U1"}));
}

TEST_F(ResultsTest, ClearingKeepsColumnsAndRecreatingKeepsOnlyId) {
    results->AddResultColumn("A");
    results->AddResultColumn("B");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(results->AppendRow({{"A", QString::number(i)}, {"B", "b"}}));
    // The model shows new rows only after a requery, while rows() looks into the table.
    results->Requery();
    EXPECT_EQ(results->Model()->rowCount(), 3);
    // Clearing removes the rows but no columns and refreshes the model itself: its count is 0
    // without another Requery().
    EXPECT_TRUE(results->ClearResults());
    EXPECT_EQ(fields(), (QStringList{"id", "A", "B"}));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(results->Model()->rowCount(), 0);
    ASSERT_TRUE(results->AppendRow({{"A", "new"}}));
    EXPECT_EQ(rows(), (QList<QStringList>{{"new", ""}}));
    // Recreating goes further than clearing and drops every device column as well.
    EXPECT_TRUE(results->CreateResultsTable());
    EXPECT_EQ(fields(), QStringList{"id"});
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);
}

TEST_F(ResultsTest, MissingTableIsCreatedAndAnExistingOneNeverReplaced) {
    ASSERT_FALSE(db->Execute("DROP TABLE GraphData").isValid());
    // Adding a column creates the table first when it is missing.
    EXPECT_TRUE(results->AddResultColumn("A"));
    EXPECT_EQ(fields(), (QStringList{"id", "A"}));
    EXPECT_TRUE(results->CreateResultsTable());  // also from a missing table
    ASSERT_FALSE(db->Execute("DROP TABLE GraphData").isValid());
    EXPECT_TRUE(results->CreateResultsTable());
    EXPECT_EQ(fields(), QStringList{"id"});
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);

    // Another writer holds the file: the column cannot be added, the rows stay.
    results->AddResultColumn("A");
    ASSERT_TRUE(results->AppendRow({{"A", "kept"}}));
    QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-writer");
    other.setDatabaseName(db->FileSpec());
    ASSERT_TRUE(other.open());
    QSqlQuery lock(other);
    // The second connection takes the write lock and keeps it until the ROLLBACK below, so every
    // write through results in between fails.
    ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));
    EXPECT_FALSE(results->AddResultColumn("B"));
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    EXPECT_TRUE(prompter.last()->prompt.startsWith("5\n")) << prompter.last()->prompt.toStdString();
    EXPECT_EQ(prompter.last()->title, "kxLib - Sweeper");

    // Clearing fails the same way: rolled back, reported, nothing lost.
    EXPECT_FALSE(results->ClearResults());
    // Clearing reports by a box of its own, the second one. AppendRow() below instead hands the
    // reason to its caller through the last argument.
    EXPECT_EQ(prompter.count(Asked::MsgBox), 2);
    QString why;
    EXPECT_FALSE(results->AppendRow({{"A", "blocked"}}, &why));
    EXPECT_TRUE(why.startsWith("5: ")) << why.toStdString();
    lock.exec("ROLLBACK");
    lock.finish();
    other.close();
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("other-writer");

    EXPECT_EQ(rows(), (QList<QStringList>{{"kept"}}));
    EXPECT_TRUE(results->AppendRow({{"A", "after"}}));  // no transaction was left open
    EXPECT_EQ(rows(), (QList<QStringList>{{"kept"}, {"after"}}));
    EXPECT_TRUE(results->ClearResults());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ResultsTest, RowsLandByNameAfterRangeColumnsWereAdded) {
    results->AddResultColumn("G1");
    results->AddResultColumn("M1");
    panel.options[swpopt_OutOfRangeOnly] = true;
    results->AddRangeColumns();
    ASSERT_EQ(fields(), (QStringList{"id", "G1", "M1", "Range_G1", "Range_M1"}));
    // The values are matched by column name. Range_G1 is not named and stays empty, and "over 1 V"
    // lands in the fourth place, not the third.
    ASSERT_TRUE(results->AppendRow({{"G1", "0.5"}, {"M1", "1.25"}, {"Range_M1", "over 1 V"}}));
    EXPECT_EQ(rows(), (QList<QStringList>{{"0.5", "1.25", "", "over 1 V"}}));
}

TEST_F(ResultsTest, RowsLandByNameWhenAnotherConnectionReshapesTheTable) {
    results->AddResultColumn("A");
    results->AddResultColumn("B");
    ASSERT_TRUE(results->AppendRow({{"A", "1"}, {"B", "2"}}));
    {
        // The same file reshaped from outside between two rows of a sweep.
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-shaper");
        other.setDatabaseName(db->FileSpec());
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec("ALTER TABLE GraphData DROP COLUMN B"));
        ASSERT_TRUE(q.exec("ALTER TABLE GraphData ADD COLUMN C TEXT(25)"));
        // The query must be finished and the connection closed, and both must be gone with the
        // block, before removeDatabase() is called.
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-shaper");
    QString why;
    // The table has changed since the previous row: B is gone and C is new. The value for B is
    // dropped without an error and C gets its 5, so the columns must be looked up afresh and not
    // remembered.
    ASSERT_TRUE(results->AppendRow({{"A", "3"}, {"B", "4"}, {"C", "5"}}, &why)) << why.toStdString();
    EXPECT_EQ(fields(), (QStringList{"id", "A", "C"}));
    EXPECT_EQ(rows(), (QList<QStringList>{{"1", ""}, {"3", "5"}}));
}

TEST_F(ResultsTest, StaleColumnsGoOnlyWithTheUsersWord) {
    add("A");
    // Only A has a device in the rack. The "a" at the end finds the column A already there and
    // adds nothing.
    for (const char *id : {"A", "B", "C", "a"})
        results->AddResultColumn(id);
    ASSERT_EQ(fields(), (QStringList{"id", "A", "B", "C"}));  // names are case-blind in the file
    // The answers are used in the order of the questions: OK for B, Cancel for C. A is not asked
    // about, so two boxes are all there are.
    prompter.answerMsgBox(kx::vbOK);
    prompter.answerMsgBox(kx::vbCancel);
    results->RemoveStaleColumns();
    EXPECT_EQ(fields(), (QStringList{"id", "A", "C"}));
    ASSERT_EQ(prompter.count(Asked::MsgBox), 2);
    EXPECT_EQ(prompter.asked().at(0).prompt, "Field B is being removed, because of corresponding device no longer "
                                             "exists.\nIf column is removed, the data are lost!");
    EXPECT_EQ(prompter.asked().at(0).style, kx::vbOKCancel);
}

TEST_F(ResultsTest, SelectorsOfferGeneratorsAndAllDevices) {
    add("M1");
    add("G1", mod_GeneratorV);
    add("M2", mod_Ammeter);
    add("G2", mod_GeneratorI);
    results->FillDeviceSelectors();
    // One selector takes only the generators, the other takes every device; both keep the order of
    // the rack.
    EXPECT_EQ(panel.generatorSelector, (QStringList{"G1", "G2"}));
    EXPECT_EQ(panel.meterSelector, (QStringList{"M1", "G1", "M2", "G2"}));
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0);

    // Without a rack the selectors are emptied rather than left with the old names, and a box says
    // why.
    results->SetDevices(nullptr);
    results->FillDeviceSelectors();
    EXPECT_TRUE(panel.meterSelector.isEmpty());
    ASSERT_EQ(prompter.count(Asked::MsgBox), 1);
    EXPECT_TRUE(prompter.last()->prompt.startsWith("No Device is defined.\r"));
    EXPECT_EQ(prompter.last()->title, "frmSweeper");
    EXPECT_EQ(prompter.last()->style, kx::vbCritical);
}

TEST_F(ResultsTest, ResultsAsTextAndOnTheClipboard) {
    add("A");
    results->AddResultColumn("A");
    panel.options[swpopt_OutOfRangeOnly] = true;
    // A exists already, but its range column does not. The second call adds just the missing one.
    results->AddResultColumn("A");
    ASSERT_EQ(fields(), (QStringList{"id", "A", "Range_A"}));
    ASSERT_TRUE(results->AppendRow({{"A", "1.5"}, {"Range_A", "above 1"}}));
    ASSERT_TRUE(results->AppendRow({{"A", "0.5"}}));
    // The heading carries the unit of the device, and a range column has none. Cells are separated
    // by tabs and lines end with CR LF, the last one too; an empty last cell leaves its tab
    // standing.
    const QString want = "A [=V]\tRange_A\r\n1.5\tabove 1\r\n0.5\t\r\n";
    EXPECT_EQ(results->ResultsAsText(), want);

    // The clipboard gets another text first, so that a copy that did nothing would be noticed.
    QGuiApplication::clipboard()->setText("before");
    EXPECT_TRUE(results->CopyResultsToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), want);
    EXPECT_EQ(panel.pointer, 0);  // put back

    // A column whose device has left the rack, or with no rack at all: the
    // values go out, the unit stays empty.
    const QString unitless = "A \tRange_A\r\n1.5\tabove 1\r\n0.5\t\r\n";
    rack.Remove("A");
    QGuiApplication::clipboard()->setText("before");
    prompter.clear();
    EXPECT_TRUE(results->CopyResultsToClipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), unitless);
    results->SetDevices(nullptr);
    EXPECT_EQ(results->ResultsAsText(), unitless);
    EXPECT_EQ(prompter.count(Asked::MsgBox), 0) << prompter.msgBoxTexts().join('|').toStdString();
}

TEST_F(ResultsTest, GridColumnsSpreadOverTheGrid) {
    panel.grid = std::make_unique<QTableView>();
    panel.grid->setModel(results->Model());
    results->AddResultColumn("A");
    results->AddResultColumn("B");
    // 550 twips are kept back from the width, and the rest is shared by the two visible columns:
    // (3550 - 550) / 2 = 1500 each.
    panel.grid->resize(kx::twipsToPixels(550 + 2 * 1500), 200);
    results->LayoutGridColumns();
    EXPECT_TRUE(panel.grid->isColumnHidden(0));
    EXPECT_EQ(panel.grid->columnWidth(1), kx::twipsToPixels(1500));
    EXPECT_EQ(panel.grid->columnWidth(2), kx::twipsToPixels(1500));

    // Less than one twip per column: the layout stays, the id column too.
    panel.grid->setColumnHidden(0, false);
    // 500 twips are less than the 550 kept back, so nothing remains to share out and the call must
    // change nothing. The id column was shown again just to see that.
    panel.grid->resize(kx::twipsToPixels(500), 200);
    results->LayoutGridColumns();
    EXPECT_FALSE(panel.grid->isColumnHidden(0));
    EXPECT_EQ(panel.grid->columnWidth(1), kx::twipsToPixels(1500));
}

TEST_F(ResultsTest, RecordingRequeriesAtMostEvery100ms) {
    useVirtualClock();
    results->AddResultColumn("A");
    results->Requery();
    // The five rows take 50 ms in all, less than the 100 ms between two requeries, so the model
    // may still be empty after the loop.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(results->AppendRow({{"A", QString::number(i)}}));
        vclock->advanceMs(10);
    }
    EXPECT_EQ(results->Model()->rowCount(), 0);  // requeried at 0 ms, before the rows
    kx::waitUntil([&] { return results->Model()->rowCount() == 5; }, 100);
    EXPECT_EQ(results->Model()->rowCount(), 5);
    // The rows appear without another call of Requery(), but not before the 100 ms since the last
    // one are over.
    EXPECT_GE(vclock->nowMs(), 100);
}
