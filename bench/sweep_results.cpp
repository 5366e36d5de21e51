// Recording a sweep's rows into the results file: 100,000 rows with a commit
// per row (the sweeper's way, so a crash loses no committed point) against a
// plain program on the SQLite library itself with the same table and settings
// (WAL, synchronous=NORMAL, one transaction per row, the INSERT prepared once)
// and against one transaction per 1000 rows, in microseconds per point; and the
// requery of the grid's model over a table of 100,000 rows. The goal: the
// sweeper's rows within 1.5 times the plain program's.
#include "SimSweepPanel.h"
#include "benchCommon.h"
#include "sweeper/clsDB.h"
#include "sweeper/clsSweepResults.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kRows = 100000;
const QStringList kDevices = {"U_in", "I_in", "U_out", "I_out"};

// Filled in by the benchmarks and read by the report in main; a figure whose benchmark did not run
// stays 0.
double g_perRowUs = 0, g_perRowCpuUs = 0;
double g_perBatchUs = 0;
double g_plainUs = 0, g_plainCpuUs = 0;

// The texts of row i: each device gets i / 1000, so i = 1234 gives "1.234" four times. Range_I_out
// has a text at i = 0, 100, 200 and so on and a null string elsewhere; the other Range_ names have
// no entry.
QHash<QString, QString> pointValues(int i) {
    QHash<QString, QString> v;
    for (const QString &d : kDevices)
        v[d] = QString::number(i * 0.001, 'g', 7);
    v["Range_I_out"] = (i % 100) ? QString() : QStringLiteral("above 2 A");
    return v;
}

// Every point's values, made before the clock starts, so that both sides time
// only the storing.
const std::vector<QHash<QString, QString>> &points() {
    // Built at the first call and then kept, so a benchmark has to call this before it starts its
    // clock, as both callers do.
    static const std::vector<QHash<QString, QString>> all = [] {
        std::vector<QHash<QString, QString>> v;
        v.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            v.push_back(pointValues(i));
        return v;
    }();
    return all;
}

// A results table in a temporary folder of its own. Members are destroyed in reverse order:
// results goes before the db and panel it was made with, and dir, which deletes the folder, goes
// last. Keep the declarations in this order.
struct ResultsFile {
    QTemporaryDir dir;
    kx::sim::SimSweepPanel panel;
    clsDB db;
    std::unique_ptr<clsSweepResults> results;
    ResultsFile() {
        db.Init(dir.path());
        results = std::make_unique<clsSweepResults>(db, panel);
        panel.options[swpopt_OutOfRangeOnly] = true;
        for (const QString &d : kDevices)
            results->AddResultColumn(d);
    }
};

void BM_CommitPerRow(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        ResultsFile f;
        const auto &values = points();
        state.ResumeTiming();
        // This meter covers the row loop alone; the destruction of f at the end of the pass counts
        // in the library's milliseconds but not in us_per_point.
        kx::bench::CpuOverWall t;
        t.start();
        for (int i = 0; i < kRows; ++i)
            if (!f.results->AppendRow(values[size_t(i)]))
                state.SkipWithError("a row was not stored");
        t.stop();
        g_perRowUs = t.wall() * 1e6 / kRows;
        g_perRowCpuUs = t.cpu() * 1e6 / kRows;
    }
    state.counters["us_per_point"] = g_perRowUs;
}
BENCHMARK(BM_CommitPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

// The reference: the same rows through SQLite's own interface, as a small C
// program would store them.
void BM_PlainSqliteCommitPerRow(benchmark::State &state) {
    const QStringList columns = {"U_in", "Range_U_in", "I_in", "Range_I_in", "U_out", "Range_U_out", "I_out",
                                 "Range_I_out"};
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        if (sqlite3_open(QDir(dir.path()).filePath("plain.db").toUtf8().constData(), &db) != SQLITE_OK) {
            state.SkipWithError("cannot open the plain database");
            return;
        }
        // Definitions, names and marks grow from one list, so parameter c + 1 belongs to column c.
        // U_in becomes TEXT(25) and Range_U_in TEXT(40), lengths SQLite does not enforce.
        QByteArray create = "CREATE TABLE GraphData (id INTEGER CONSTRAINT idx PRIMARY KEY AUTOINCREMENT";
        QByteArray names, marks;
        for (const QString &c : columns) {
            create += ", \"" + c.toUtf8() + "\" TEXT(" + (c.startsWith("Range_") ? "40" : "25") + ")";
            names += (names.isEmpty() ? "\"" : ",\"") + c.toUtf8() + "\"";
            marks += marks.isEmpty() ? "?" : ",?";
        }
        // In WAL mode NORMAL syncs at checkpoints, where FULL would add a sync to every commit.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, (create + ")").constData(), nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO GraphData (" + names + ") VALUES (" + marks + ")", -1, &insert, nullptr);
        // The same texts, as UTF-8, made before the clock starts.
        std::vector<QByteArray> texts;
        // One flat list, row after row: with 8 columns, column 3 of row 2 is at 2 * 8 + 3 = 19,
        // the order in which k walks it below.
        texts.reserve(size_t(kRows) * size_t(columns.size()));
        for (const auto &p : points())
            for (const QString &c : columns)
                texts.push_back(p.value(c).toUtf8());
        state.ResumeTiming();
        kx::bench::CpuOverWall t;
        t.start();
        size_t k = 0;
        for (int i = 0; i < kRows; ++i) {
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            // SQLITE_STATIC lets SQLite use the bytes in place without a copy, so texts must stay
            // unchanged while they are bound.
            for (int c = 0; c < columns.size(); ++c, ++k)
                sqlite3_bind_text(insert, c + 1, texts[k].constData(), int(texts[k].size()), SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("a plain row was not stored");
            // A stepped statement refuses new bindings until it is reset, so the next row depends
            // on this.
            sqlite3_reset(insert);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        t.stop();
        g_plainUs = t.wall() * 1e6 / kRows;
        g_plainCpuUs = t.cpu() * 1e6 / kRows;
        state.PauseTiming();
        // The statement goes first: sqlite3_close refuses a connection that still has one.
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["us_per_point"] = g_plainUs;
}
BENCHMARK(BM_PlainSqliteCommitPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

// Goes past AppendRow: one prepared query on the results file's own connection stores the rows,
// and the model is refreshed once at the end, inside the measured time.
void BM_TransactionPer1000Rows(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        ResultsFile f;
        QStringList cols, marks;
        // The first field is left out here and in fields below, so that mark k and fields[k] stay
        // a pair.
        for (const QString &c : f.results->Fields().mid(1)) {
            cols << clsDB::QuoteIdentifier(c);
            marks << "?";
        }
        const QStringList fields = f.results->Fields().mid(1);
        QSqlQuery q(f.db.Conn());
        q.prepare(QStringLiteral("INSERT INTO GraphData (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')));
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        QSqlDatabase db = f.db.Conn();
        for (int i = 0; i < kRows; ++i) {
            // Rows 0, 1000, 2000 open a transaction and rows 999, 1999, 2999 commit it. The last
            // row, 99,999, commits too because kRows is a multiple of 1000; another count would
            // leave the tail uncommitted at the Requery.
            if (i % 1000 == 0)
                db.transaction();
            const QHash<QString, QString> v = pointValues(i);
            for (int k = 0; k < fields.size(); ++k)
                q.bindValue(k, v.value(fields[k], QStringLiteral("")));
            q.exec();
            if (i % 1000 == 999)
                db.commit();
        }
        f.results->Requery();
        g_perBatchUs = double(t.nsecsElapsed()) / 1e3 / kRows;
    }
    state.counters["us_per_point"] = g_perBatchUs;
}
BENCHMARK(BM_TransactionPer1000Rows)->Iterations(1)->Unit(benchmark::kMillisecond);

// The table is filled before the loop over state, so only Requery is timed; a single transaction
// spares the filling 100,000 commits.
void BM_Requery100000Rows(benchmark::State &state) {
    ResultsFile f;
    QSqlDatabase db = f.db.Conn();
    db.transaction();
    for (int i = 0; i < kRows; ++i)
        f.db.Execute(QStringLiteral("INSERT INTO GraphData (U_in) VALUES (?)"), {QString::number(i)});
    db.commit();
    for (auto _ : state)
        f.results->Requery();
    state.counters["rows_in_model"] = f.results->Model()->rowCount();
}
BENCHMARK(BM_Requery100000Rows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return kx::bench::runBenchmarks(argc, argv, kx::bench::Display::OffscreenUnlessSet, [] {
        // Each ratio prints as 0.00 when the plain program's figure is 0, which avoids a division
        // by zero if only some benchmarks were chosen.
        std::printf("commit per row: %.1f us/point (cpu %.1f us); plain SQLite program, commit per row: %.1f us/point "
                    "(cpu %.1f us); ratio %.2f (goal <= 1.5), of the cpu times %.2f\n"
                    "one transaction per 1000 rows: %.1f us/point\n",
                    g_perRowUs, g_perRowCpuUs, g_plainUs, g_plainCpuUs, g_plainUs > 0 ? g_perRowUs / g_plainUs : 0.0,
                    g_plainCpuUs > 0 ? g_perRowCpuUs / g_plainCpuUs : 0.0, g_perBatchUs);
    });
}
