/*
 * Keeps the sweep results in one SQLite file, over a Qt SQL connection that each object names for
 * itself. Init closes what was open, lets open() make the connection, test that the file takes
 * writes and add missing tables, and turns a failure into one message box. Statements then go
 * through Execute, or through ExecuteKept for repeated rows, and both hand errors back for the
 * caller to classify. The column lists and prepared queries are caches tied to the connection, so
 * forget() must drop them before the connection is removed.
 */
#include "sweeper/clsDB.h"

#include "core/services/kxGlobals.h"
#include "kxPrompter.h"

#include <QDir>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <cstring>
#include <sqlite3.h>

const QString clsDB::FileName = QStringLiteral("Sweeper.db");

namespace {
QSqlError failure(const QString &text, const QString &code) {
    return QSqlError(text, text, QSqlError::ConnectionError, code);
}

// SQLite's "disk I/O error" hides what the system answered (a full disk); the
// open connection still holds the system's error of its last failed call.
QSqlError withSystemReason(const QSqlDatabase &db, const QSqlError &e) {
    // SQLite puts the primary code in the low byte of an extended one: 778 (a failed write) & 0xFF
    // gives 10, SQLITE_IOERR. An empty code, as in a success, becomes 0 and the error goes back
    // unchanged.
    const int primary = e.nativeErrorCode().toInt() & 0xFF;
    if (primary != SQLITE_IOERR && primary != SQLITE_FULL && primary != SQLITE_CANTOPEN)
        return e;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // The handle is read as a pointer only when its type name says it is one of SQLite's; the cast
    // below would misread another type. A missing driver gives an invalid variant, which fails
    // this test too.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return e;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    const int error = connection ? sqlite3_system_errno(connection) : 0;
    if (error == 0)
        return e;
    return QSqlError(e.driverText(),
                     e.databaseText() + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) +
                         QLatin1Char(')'),
                     e.type(), e.nativeErrorCode());
}
} // namespace

clsDB::clsDB() {
    static std::atomic<int> serial{0};
    // Qt replaces a connection when its name is added again, so two objects sharing one would
    // break each other; the counter gives clsDB_1, clsDB_2 and so on.
    m_connection = QStringLiteral("clsDB_%1").arg(++serial);
}

clsDB::~clsDB() { close(); }

void clsDB::forget() const {
    m_columns.clear();
    m_columnsVersion = -1;
    m_schemaQuery.reset();
    m_kept.reset();
    m_keptSql.clear();
}

void clsDB::close() {
    forget();
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The handle lives in this inner block because removeDatabase needs the copies and queries
        // of the connection gone; false keeps database() from opening a closed file.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase clsDB::Conn() const { return QSqlDatabase::database(m_connection, false); }

bool clsDB::IsOpen() const { return QSqlDatabase::contains(m_connection) && Conn().isOpen(); }

void clsDB::Init(const QString &Path) {
    close();
    const QString folder = Path.isEmpty() ? kxGlobals::GetDataFolder() : Path;
    m_fileSpec = QDir(folder).filePath(FileName);
    // The connection that open() makes is asked once open() has returned.
    const QSqlError opened = open(m_fileSpec);
    // The system's error number is read while the connection is still open; after the close below
    // it would be lost.
    const QSqlError e = withSystemReason(Conn(), opened);
    if (e.type() == QSqlError::NoError)
        return;
    if (QSqlDatabase::contains(m_connection))
        Conn().close();
    kx::prompter().msgBox(ErrorNumber(e) + QLatin1Char('\n') + ErrorDescription(e), kx::vbCritical,
                          QStringLiteral("clsDB"));
}

QSqlError clsDB::open(const QString &fileSpec) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return failure(QStringLiteral("The SQLite driver of Qt SQL is not installed."), QStringLiteral("3706"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(fileSpec);
    // Another writer on the file is reported at once instead of stalling the window.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!db.open())
        return db.lastError();
    // A committed row must survive a crash of the program; WAL with NORMAL
    // synchronisation gives that without a disk flush per row.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return q.lastError();
    if (!q.next() || q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return failure(QStringLiteral("The results file cannot be written."), QStringLiteral("8"));
    q.finish();
    if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
        return q.lastError();
    // A file that opened read-only says so only at its first write: try one.
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return q.lastError();
    // The trial writes back the version just read and is rolled back, so the file keeps its
    // content whatever the outcome.
    const int version = q.value(0).toInt();
    q.finish();
    if (!db.transaction())
        return db.lastError();
    const bool writable = q.exec(QStringLiteral("PRAGMA user_version=%1").arg(version));
    const QSqlError writeError = q.lastError();
    q.finish();
    db.rollback();
    if (!writable)
        return writeError;
    if (!HasTable(QStringLiteral("GraphData"))) {
        const QSqlError e = CreateGraphData();
        if (e.type() != QSqlError::NoError)
            return e;
    }
    if (!HasTable(QStringLiteral("FormatData"))) {
        const QSqlError e = CreateFormatData();
        if (e.type() != QSqlError::NoError)
            return e;
    }
    return QSqlError();
}

QSqlError clsDB::Execute(const QString &sql, const QVariantList &values) const {
    QSqlDatabase db = Conn();
    if (!db.isOpen())
        return failure(QStringLiteral("The results database is not open."), QStringLiteral("3704"));
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return q.lastError();
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return q.lastError();
    return QSqlError();
}

qint64 clsDB::schemaVersion() const {
    if (!m_schemaQuery) {
        m_schemaQuery = std::make_unique<QSqlQuery>(Conn());
        if (!m_schemaQuery->prepare(QStringLiteral("PRAGMA schema_version"))) {
            m_schemaQuery.reset();
            return -1;
        }
    }
    qint64 version = -1;
    if (m_schemaQuery->exec() && m_schemaQuery->next())
        version = m_schemaQuery->value(0).toLongLong();
    m_schemaQuery->finish();
    return version;
}

QStringList clsDB::Columns(const QString &table) const {
    const qint64 version = schemaVersion();
    // A version of -1 also empties the lists, so an unreadable version leads to a fresh read of
    // the table and not to a stale answer. When a new column moves the version from 5 to 6, the
    // lists of all tables are dropped.
    if (version < 0 || version != m_columnsVersion) {
        m_columns.clear();
        m_columnsVersion = version;
    }
    const auto known = m_columns.constFind(table);
    if (known != m_columns.cend())
        return *known;
    QStringList names;
    QSqlQuery q(Conn());
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table))))
        return names;
    while (q.next())
        names << q.value(1).toString();
    // The empty list of a missing table is kept as well; creating the table moves the version on
    // and drops it.
    if (version >= 0)
        m_columns.insert(table, names);
    return names;
}

QSqlError clsDB::ExecuteKept(const QString &sql, const QVariantList &values) const {
    QSqlDatabase db = Conn();
    if (!db.isOpen())
        return failure(QStringLiteral("The results database is not open."), QStringLiteral("3704"));
    if (!m_kept || m_keptSql != sql) {
        m_keptSql.clear();
        m_kept = std::make_unique<QSqlQuery>(db);
        if (!m_kept->prepare(sql)) {
            const QSqlError e = m_kept->lastError();
            m_kept.reset();
            return e;
        }
        m_keptSql = sql;
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        m_kept->bindValue(int(i), values.at(i));
    const bool ok = m_kept->exec();
    const QSqlError e = m_kept->lastError();
    // A statement left open would hold the table against a change of its shape.
    m_kept->finish();
    return ok ? QSqlError() : e;
}

// Names are compared without case, as SQLite does for tables. A query that fails answers false,
// the same as a missing table.
bool clsDB::HasTable(const QString &table) const {
    QSqlQuery q(Conn());
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    q.addBindValue(table);
    return q.exec() && q.next();
}

QSqlError clsDB::CreateGraphData() const {
    return Execute(QStringLiteral("CREATE TABLE GraphData (id INTEGER CONSTRAINT idx PRIMARY KEY AUTOINCREMENT)"));
}

QSqlError clsDB::CreateFormatData() const {
    // Table and row 0 come together or not at all: a table left without its row would pass
    // HasTable at the next Init and never get it.
    return InTransaction([this] {
        const QSqlError e =
            Execute(QStringLiteral("CREATE TABLE FormatData (id INTEGER CONSTRAINT idx PRIMARY KEY AUTOINCREMENT)"));
        return e.type() != QSqlError::NoError ? e : Execute(QStringLiteral("INSERT INTO FormatData (id) VALUES (0)"));
    });
}

QSqlError clsDB::InTransaction(const std::function<QSqlError()> &work) const {
    QSqlDatabase db = Conn();
    if (!db.transaction())
        return db.lastError().type() != QSqlError::NoError
                   ? db.lastError()
                   : failure(QStringLiteral("The results database is not open."), QStringLiteral("3704"));
    // The work must not begin a transaction itself, as SQLite does not nest them; CreateFormatData
    // therefore cannot run inside it. A failed commit is rolled back too, which leaves the
    // connection free for the next one.
    QSqlError e = work();
    if (e.type() == QSqlError::NoError && !db.commit())
        e = db.lastError();
    if (e.type() != QSqlError::NoError)
        db.rollback();
    return e;
}

QString clsDB::QuoteIdentifier(const QString &name) {
    // The name a"b becomes "a""b", so a quote inside cannot end the identifier.
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

clsDB::Fault clsDB::Classify(const QSqlError &e) {
    if (e.type() == QSqlError::NoError)
        return Fault::None;
    // Both cases are told by their message, since SQLite reports them under the same general error
    // code 1.
    const QString text = e.databaseText();
    if (text.contains(QLatin1String("duplicate column name"), Qt::CaseInsensitive))
        return Fault::DuplicateColumn;
    if (text.contains(QLatin1String("no such table: GraphData"), Qt::CaseInsensitive))
        return Fault::MissingTable;
    return Fault::Other;
}

QString clsDB::ErrorNumber(const QSqlError &e) {
    return e.nativeErrorCode().isEmpty() ? QStringLiteral("-1") : e.nativeErrorCode();
}

QString clsDB::ErrorDescription(const QSqlError &e) {
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}
