#pragma once
// The results table GraphData as the sweeper window uses it: its model for the
// grid, clearing and recreating it, adding and dropping device and "Range_"
// columns, the grid's column layout and captions, the results as text and on
// the clipboard, and appending a recorded point. Every change requeries the
// model; while a sweep records, at most every 100 ms.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QSqlQueryModel;
class SweepPanel;
class clsDB;
class colGPIBDevices;

namespace kx {
class ClockTimer;
}

class clsSweepResults : public QObject {
    Q_OBJECT
public:
    // db and panel must outlive the object.
    clsSweepResults(clsDB &db, SweepPanel &panel, QObject *parent = nullptr);
    ~clsSweepResults() override;

    // The rack whose devices name the columns (mvarDevices).
    void SetDevices(colGPIBDevices *devices);

    // rsGraphData: "Select * from graphdata order by id", the grid's model.
    QSqlQueryModel *Model() const { return m_model; }
    // GraphData's columns in their order, "id" first.
    QStringList Fields() const;
    // The columns named by a device: all but "id" and the "Range_" columns.
    QStringList DeviceColumns() const;
    static bool IsDeviceColumn(const QString &field);
    static QString RangeColumn(const QString &deviceColumn) { return QStringLiteral("Range_") + deviceColumn; }
    // Record option 0 or 1 is checked: every device column has its "Range_" column.
    bool RangeRecording() const;

    // Requeries the model at once, then the window applies its column formats.
    void Requery();
    // The same at most every 100 ms (the last change is always shown).
    void RequeryWhileRecording();

    // Removes every row and keeps the columns; false (after a box) on failure.
    bool ClearResults();
    // Recreates GraphData with its id column only; false (after a box) on failure.
    bool CreateResultsTable();
    // Adds the device's column and, with range recording, its "Range_" column;
    // an existing column is passed over. False after a box on failure.
    bool AddResultColumn(const QString &DeviceId);
    // Adds one column of that name as text of that width, as a settings file
    // lists it; an existing one is passed over. False after a box on failure.
    // The grid shows the table again at the caller's Requery.
    bool AddColumn(const QString &name, int width);
    // Whether the table holds a row.
    bool HasRows() const;
    // Drops the column and its "Range_" column; a missing one is passed over.
    void DropResultColumn(const QString &Name);
    void AddRangeColumns();
    void DropRangeColumns();
    // Asks, for every device column whose device has left the rack, whether to
    // drop it (and its data).
    void RemoveStaleColumns();
    // The selectors get the rack's generators and devices; without a rack a box
    // says that no sweep can be made.
    void FillDeviceSelectors();

    // Spreads the grid's columns over its width and hides the id column.
    void LayoutGridColumns();
    // The grid's column captions become the model's field names.
    static void SetGridCaptions(QSqlQueryModel *model);

    // The table as tab-separated lines (a header line with each device column's
    // units, none for a column whose device has left the rack), each ending in
    // CR LF; raises when the table cannot be read.
    QString ResultsAsText();
    // The same text onto the clipboard; the clipboard is replaced only when the
    // text was built, else the failure is shown and false returned.
    bool CopyResultsToClipboard();

    // Appends one row in a transaction of its own and commits it at once: each
    // column takes the value filed under its name (missing: empty). False with
    // the reason in *error when the row was not stored.
    bool AppendRow(const QHash<QString, QString> &values, QString *error = nullptr);

private:
    // The model lets go of its open statement, so the table's shape can change.
    void releaseModel();
    bool addColumn(const QString &name, const QString &type);

    clsDB &m_db;
    SweepPanel &m_panel;
    QPointer<colGPIBDevices> m_devices;
    QSqlQueryModel *m_model;
    kx::ClockTimer *m_requeryTimer;
    qint64 m_lastRequeryNs = -1;
    // The columns the row statement was made for, and the statement.
    QStringList m_rowFields;
    QString m_rowSql;
};
