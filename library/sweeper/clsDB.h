#pragma once
// The sweeper's results database: the SQLite file "Sweeper.db" with the tables
// GraphData (one row per recorded point, one text column per device) and
// FormatData (the results grid's display formats, in row 0), on a connection of
// its own. Names enter statements only through QuoteIdentifier and values only
// as bound parameters.
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class clsDB {
public:
    clsDB();
    ~clsDB();  // closes the connection
    clsDB(const clsDB &) = delete;
    clsDB &operator=(const clsDB &) = delete;

    // Opens "Sweeper.db" in Path (empty: the library's data folder), creating
    // the file and any missing table. A file that cannot be opened, is no
    // database or cannot be written shows one "clsDB" box, and the connection
    // stays closed.
    void Init(const QString &Path);
    QSqlDatabase Conn() const;
    bool IsOpen() const;
    QString FileSpec() const { return m_fileSpec; }

    // Runs work in one transaction: committed when it gives no error, else
    // rolled back; the first error, if any.
    QSqlError InTransaction(const std::function<QSqlError()> &work) const;
    // Sends one statement with its values bound in order; the error, if any.
    QSqlError Execute(const QString &sql, const QVariantList &values = {}) const;
    // The same for a statement sent again and again (a row of a sweep): it is
    // prepared once and kept while the same text comes again.
    QSqlError ExecuteKept(const QString &sql, const QVariantList &values) const;
    // The columns of a table in their order; empty when the table is missing.
    // Read from the file again only after the file's schema has changed, by
    // this connection or another.
    QStringList Columns(const QString &table) const;
    bool HasTable(const QString &table) const;
    // Creates GraphData with its id column only.
    QSqlError CreateGraphData() const;
    // Creates FormatData with its row 0.
    QSqlError CreateFormatData() const;

    // A name as a quoted identifier: double quotes around, inner ones doubled.
    static QString QuoteIdentifier(const QString &name);

    // What a failed statement means to the sweeper's routines.
    enum class Fault {
        None,
        DuplicateColumn,  // the column exists already: the statement is passed over
        MissingTable,     // GraphData is missing: it is created, then the statement sent again
        Other,            // reported
    };
    static Fault Classify(const QSqlError &e);
    // "number" and "description" of an error as the boxes show them.
    static QString ErrorNumber(const QSqlError &e);
    static QString ErrorDescription(const QSqlError &e);

    static const QString FileName;

private:
    QSqlError open(const QString &fileSpec);
    void close();

    // Forgets what was read or prepared on the connection.
    void forget() const;
    // The file's schema version, which every change of a table's shape moves
    // on; -1 when it cannot be read.
    qint64 schemaVersion() const;

    QString m_connection;
    QString m_fileSpec;
    mutable QHash<QString, QStringList> m_columns;
    mutable qint64 m_columnsVersion = -1;
    mutable std::unique_ptr<QSqlQuery> m_schemaQuery;
    mutable std::unique_ptr<QSqlQuery> m_kept;
    mutable QString m_keptSql;
};
