// Recording a sweep's rows into the results file: 100,000 rows with a commit
// per row (the sweeper's way, so a crash loses no committed point) against one
// transaction per 1000 rows, in microseconds per point; and the requery of the
// grid's model over a table of 100,000 rows.
#include "SimSweepPanel.h"
#include "benchCommon.h"
#include "sweeper/clsDB.h"
#include "sweeper/clsSweepResults.h"

#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kRows = 100000;
const QStringList kDevices = {"U_in", "I_in", "U_out", "I_out"};

double g_perRowUs = 0;
double g_perBatchUs = 0;

QHash<QString, QString> pointValues(int i) {
    QHash<QString, QString> v;
    for (const QString &d : kDevices)
        v[d] = QString::number(i * 0.001, 'g', 7);
    v["Range_I_out"] = (i % 100) ? QString() : QStringLiteral("above 2 A");
    return v;
}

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
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kRows; ++i)
            f.results->AppendRow(pointValues(i));
        g_perRowUs = double(t.nsecsElapsed()) / 1e3 / kRows;
    }
    state.counters["us_per_point"] = g_perRowUs;
}
BENCHMARK(BM_CommitPerRow)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TransactionPer1000Rows(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        ResultsFile f;
        QStringList cols, marks;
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
        std::printf("commit per row: %.1f us/point; one transaction per 1000 rows: %.1f us/point\n", g_perRowUs,
                    g_perBatchUs);
    });
}
