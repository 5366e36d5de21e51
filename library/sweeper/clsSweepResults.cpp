/*
 * Keeps the GraphData table, the model behind the grid and the column layout in step while columns
 * and rows come and go. A change of the table's shape first releases the model, then runs its SQL,
 * and ends with a requery here or by the caller. Appended rows skip the release and use a
 * throttled requery, which shares its timer and last-requery time with the immediate one. Column
 * names carry the meaning: "id", a "Range_" prefix, or else a device id, and that split decides
 * what is added, dropped or given a unit. Database errors travel as returned values; the text
 * export turns its own into an exception.
 */
#include "sweeper/clsSweepResults.h"

#include "core/runtime/kxClockTimer.h"
#include "kxClock.h"
#include "kxError.h"
#include "kxPrompter.h"
#include "kxTwips.h"
#include "colGPIBDevices.h"
#include "sweeper/SweepPanel.h"
#include "sweeper/clsDB.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTableView>

namespace {
// The star is expanded anew on each query, so a requery also picks up added and dropped columns.
const QString kSelectResults = QStringLiteral("SELECT * FROM GraphData ORDER BY id");
// In nanoseconds, the unit of the clock it is compared with.
constexpr qint64 kRecordingRequeryNs = 100 * 1000000LL;

bool failed(const QSqlError &e) { return e.type() != QSqlError::NoError; }
} // namespace

clsSweepResults::clsSweepResults(clsDB &db, SweepPanel &panel, QObject *parent)
    : QObject(parent), m_db(db), m_panel(panel), m_model(new QSqlQueryModel(this)),
      m_requeryTimer(new kx::ClockTimer(this)) {
    // Single shot: one pending requery covers all the rows appended before it fires.
    m_requeryTimer->setSingleShot(true);
    connect(m_requeryTimer, &kx::ClockTimer::timeout, this, &clsSweepResults::Requery);
    // This already calls back into the panel for the column formats, so the panel must be usable
    // when the object is built, and the timer must exist because Requery stops it.
    Requery();
}

// Closes the model's statement while the database is still there; the model itself goes later, as
// a child object.
clsSweepResults::~clsSweepResults() { m_model->clear(); }

void clsSweepResults::SetDevices(colGPIBDevices *devices) { m_devices = devices; }

QStringList clsSweepResults::Fields() const { return m_db.Columns(QStringLiteral("GraphData")); }

// The comparison is case sensitive, and everything that is neither "id" nor prefixed counts as a
// device column, even when no such device is in the rack.
bool clsSweepResults::IsDeviceColumn(const QString &field) {
    return field != QLatin1String("id") && !field.startsWith(QLatin1String("Range_"));
}

QStringList clsSweepResults::DeviceColumns() const {
    QStringList columns;
    for (const QString &f : Fields())
        if (IsDeviceColumn(f))
            columns << f;
    return columns;
}

bool clsSweepResults::RangeRecording() const {
    return m_panel.OptionChecked(swpopt_OutOfRangeOnly) || m_panel.OptionChecked(swpopt_LastInRangeOnly);
}

void clsSweepResults::Requery() {
    // A pending delayed requery is covered by this one, so it is dropped.
    m_requeryTimer->stop();
    m_model->setQuery(kSelectResults, m_db.Conn());
    m_lastRequeryNs = kx::currentClock().nowNs();
    m_panel.ApplyColumnFormats();
}

// Requeries at once when the interval has passed, else leaves it to the timer, so the last row of
// a burst still appears without a further call.
void clsSweepResults::RequeryWhileRecording() {
    const qint64 since = kx::currentClock().nowNs() - m_lastRequeryNs;
    if (m_lastRequeryNs < 0 || since >= kRecordingRequeryNs) {
        Requery();
        return;
    }
    // A running timer is not restarted, or steady appends would keep pushing the requery back. The
    // remainder is rounded up to whole milliseconds so the interval is never cut short: 30.2 ms
    // after the last requery, 69.8 ms remain and the timer gets 70.
    if (!m_requeryTimer->isActive())
        m_requeryTimer->start(int((kRecordingRequeryNs - since + 999999) / 1000000));
}

// Leaves the model empty, so whoever calls this must see to a requery afterwards. The timer is
// stopped too, since its requery would open the table again in the middle of the change.
void clsSweepResults::releaseModel() {
    // An unfinished read of the table keeps it locked against changes of its shape.
    m_requeryTimer->stop();
    m_model->clear();
}

bool clsSweepResults::ClearResults() {
    releaseModel();
    const QSqlError e = m_db.InTransaction([this] {
        QSqlError e;
        // The first failing statement ends the loop, and its error is what the transaction gets
        // back.
        for (const char *sql : {"INSERT INTO GraphData (id) VALUES (-1)", "INSERT INTO GraphData (id) VALUES (0)",
                                "DELETE FROM GraphData"})
            if (failed(e = m_db.Execute(QString::fromLatin1(sql))))
                break;
        return e;
    });
    // Runs after a failure as well, because the model was emptied above. The layout counts the
    // model's columns and so has to come after it.
    Requery();
    LayoutGridColumns();
    if (failed(e))
        kx::prompter().msgBox(clsDB::ErrorDescription(e), kx::vbOKOnly, SweepPanel::Caption());
    return !failed(e);
}

bool clsSweepResults::CreateResultsTable() {
    releaseModel();
    const QSqlError e = m_db.InTransaction([this] {
        const QSqlError e = m_db.Execute(QStringLiteral("DROP TABLE GraphData"));
        // A missing table is no obstacle to creating one; any other failure returns before the
        // create is tried.
        if (failed(e) && clsDB::Classify(e) != clsDB::Fault::MissingTable)
            return e;
        return m_db.CreateGraphData();
    });
    if (failed(e))
        kx::prompter().msgBox(clsDB::ErrorDescription(e), kx::vbOKOnly, SweepPanel::Caption());
    Requery();
    return !failed(e);
}

// Adds one column and reports a duplicate as success, which lets AddRangeColumns run over device
// columns that already exist. The model must have been released by the caller.
bool clsSweepResults::addColumn(const QString &name, const QString &type) {
    const QString sql =
        QStringLiteral("ALTER TABLE GraphData ADD COLUMN ") + clsDB::QuoteIdentifier(name) + QLatin1Char(' ') + type;
    QSqlError e = m_db.Execute(sql);
    if (clsDB::Classify(e) == clsDB::Fault::MissingTable) {
        // Only a missing table is created; an existing one is never replaced.
        e = m_db.CreateGraphData();
        if (!failed(e))
            e = m_db.Execute(sql);
    }
    switch (clsDB::Classify(e)) {
    case clsDB::Fault::None:
    case clsDB::Fault::DuplicateColumn:
        return true;
    default:
        kx::prompter().msgBox(clsDB::ErrorNumber(e) + QLatin1Char('\n') + clsDB::ErrorDescription(e), kx::vbOKOnly,
                              SweepPanel::Caption());
        return false;
    }
}

bool clsSweepResults::AddResultColumn(const QString &DeviceId) {
    if (DeviceId.isEmpty())
        return false;
    releaseModel();
    // The range column is tried only after the device column succeeded. With range recording, a
    // device DMM1 gets DMM1 as TEXT(25) and Range_DMM1 as TEXT(40).
    const bool ok = addColumn(DeviceId, QStringLiteral("TEXT(25)")) &&
                    (!RangeRecording() || addColumn(RangeColumn(DeviceId), QStringLiteral("TEXT(40)")));
    Requery();
    LayoutGridColumns();
    return ok;
}

bool clsSweepResults::AddColumn(const QString &name, int width) {
    if (name.isEmpty())
        return false;
    releaseModel();
    // The width is forced into 1 to 255, so 0 becomes 1 and 300 becomes 255.
    return addColumn(name, QStringLiteral("TEXT(%1)").arg(std::clamp(width, 1, 255)));
}

// A query that fails, for instance for want of the table, also gives false.
bool clsSweepResults::HasRows() const {
    QSqlQuery q(m_db.Conn());
    return q.exec(QStringLiteral("SELECT 1 FROM GraphData LIMIT 1")) && q.next();
}

void clsSweepResults::DropResultColumn(const QString &Name) {
    m_panel.SetMousePointer(11);
    releaseModel();
    // Errors are ignored and both drops are tried, so a device column without a range column needs
    // no check first.
    for (const QString &column : {Name, RangeColumn(Name)})
        m_db.Execute(QStringLiteral("ALTER TABLE GraphData DROP COLUMN ") + clsDB::QuoteIdentifier(column));
    Requery();
    LayoutGridColumns();
    m_panel.SetMousePointer(1);
}

void clsSweepResults::AddRangeColumns() {
    if (!RangeRecording())
        return;
    // Existing range columns go first, together with their recorded texts, so all of them start
    // empty and follow the order of the device columns.
    DropRangeColumns();
    for (const QString &column : DeviceColumns())
        AddResultColumn(column);
}

void clsSweepResults::DropRangeColumns() {
    // The list is taken before the first drop, so changing the table does not disturb the loop.
    for (const QString &column : DeviceColumns())
        DropResultColumn(RangeColumn(column));
}

void clsSweepResults::RemoveStaleColumns() {
    QStringList ids;
    // Without a rack the list stays empty, and every device column is then asked about.
    if (m_devices)
        for (const clsDevice *d : m_devices->NewEnum())
            ids << d->DeviceId();
    for (const QString &column : DeviceColumns()) {
        // Case counts: a column dmm1 does not belong to a device DMM1.
        if (ids.contains(column, Qt::CaseSensitive))
            continue;
        const int answer = kx::prompter().msgBox(
            QStringLiteral("Field ") + column +
                QStringLiteral(" is being removed, because of corresponding device no longer exists.\n"
                               "If column is removed, the data are lost!"),
            kx::vbOKCancel, SweepPanel::Caption());
        if (answer == kx::vbOK)
            DropResultColumn(column);
    }
}

void clsSweepResults::FillDeviceSelectors() {
    if (!m_devices) {
        m_panel.SetDeviceSelectors({}, {});
        kx::prompter().msgBox(
            QStringLiteral("No Device is defined.\rSweeper doesn't recognise neither generator device nor meters\r"
                           "You will not able to make sweep measurements till you define at least one generator and "
                           "one meter device"),
            kx::vbOKOnly | kx::vbCritical, SweepPanel::FormName());
        return;
    }
    QStringList generators, devices;
    for (const clsDevice *d : m_devices->NewEnum()) {
        if (d->IsGenerator())
            generators << d->DeviceId();
        // Generators are in this list too, not only in their own.
        devices << d->DeviceId();
    }
    m_panel.SetDeviceSelectors(generators, devices);
}

void clsSweepResults::LayoutGridColumns() {
    QTableView *grid = m_panel.Grid();
    if (!grid || !grid->model())
        return;
    const int columns = grid->model()->columnCount();
    // The id column takes no share of the width, so at least one more is needed; this also keeps
    // the divisor below from being zero.
    if (columns < 2)
        return;
    // Less than a twip per column leaves the layout as it is.
    const int w = (kx::pixelsToTwips(grid->width()) - 550) / (columns - 1);
    if (w < 1)
        return;
    for (int i = 1; i < columns; ++i)
        grid->horizontalHeader()->resizeSection(i, kx::twipsToPixels(w));
    // Hidden only once the widths are set; the early returns above leave its visibility unchanged.
    grid->setColumnHidden(0, true);
}

void clsSweepResults::SetGridCaptions(QSqlQueryModel *model) {
    if (!model)
        return;
    const QSqlRecord record = model->record();
    for (int i = 0; i < record.count(); ++i)
        model->setHeaderData(i, Qt::Horizontal, record.fieldName(i));
}

QString clsSweepResults::ResultsAsText() {
    // Brings the grid up to date and cancels a delayed requery before the table is read through a
    // query of its own.
    Requery();
    QSqlQuery q(m_db.Conn());
    q.setForwardOnly(true);
    if (!q.exec(kSelectResults)) {
        const QSqlError e = q.lastError();
        throw kx::Error(clsDB::ErrorNumber(e).toLong(), clsDB::ErrorDescription(e), QStringLiteral("ResultsAsText"));
    }
    const QSqlRecord record = q.record();
    QStringList header;
    // Positions of the exported columns, so that each row leaves out id exactly as the header
    // does.
    QList<int> shown;
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        if (name == QLatin1String("id"))
            continue;
        shown << i;
        if (!IsDeviceColumn(name)) {
            header << name;
            continue;
        }
        // The user may keep the column of a device that left the rack: its
        // values still go out, without a unit.
        const clsDevice *device = m_devices && m_devices->Exists(name) ? m_devices->Item(name) : nullptr;
        header << name + QLatin1Char(' ') + (device ? device->GetUnitsLiteral() : QString());
    }
    const QString tab = QStringLiteral("\t");
    const QString crlf = QStringLiteral("\r\n");
    QString text = header.join(tab) + crlf;
    QStringList line;
    while (q.next()) {
        line.clear();
        for (int i : shown)
            line << q.value(i).toString();
        text += line.join(tab) + crlf;
    }
    // Gives up the read statement before the model queries the table again.
    q.finish();
    Requery();
    return text;
}

bool clsSweepResults::CopyResultsToClipboard() {
    const int pointer = m_panel.MousePointer();
    m_panel.SetMousePointer(13);
    bool ok = true;
    try {
        // The text is complete before the clipboard is touched, so an error thrown here leaves the
        // old contents in place.
        const QString text = ResultsAsText();
        QGuiApplication::clipboard()->setText(text);
    } catch (const kx::Error &e) {
        ok = false;
        kx::prompter().msgBox(QStringLiteral("%1:%2").arg(e.number()).arg(e.description()),
                              kx::vbOKOnly | kx::vbExclamation, SweepPanel::Caption());
    }
    LayoutGridColumns();
    m_panel.SetMousePointer(pointer);
    return ok;
}

bool clsSweepResults::AppendRow(const QHash<QString, QString> &values, QString *error) {
    const QSqlError e = m_db.InTransaction([&] {
        // Read inside the transaction: the shape the row goes into.
        const QStringList fields = Fields();
        // The statement is rebuilt only when the columns differ from those it was made for.
        // Columns id, GEN1, DMM1 give an insert into GEN1 and DMM1 with two marks; a table with id
        // alone takes the default values form.
        if (fields != m_rowFields || m_rowSql.isEmpty()) {
            QStringList columns;
            QStringList marks;
            for (const QString &f : fields) {
                if (f == QLatin1String("id"))
                    continue;
                columns << clsDB::QuoteIdentifier(f);
                marks << QStringLiteral("?");
            }
            m_rowSql = columns.isEmpty() ? QStringLiteral("INSERT INTO GraphData DEFAULT VALUES")
                                         : QStringLiteral("INSERT INTO GraphData (%1) VALUES (%2)")
                                               .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            m_rowFields = fields;
        }
        QVariantList bound;
        bound.reserve(fields.size());
        // Must walk the fields in the same order and with the same omission as the statement's
        // marks, since values are bound by position. Entries of the hash that match no column are
        // ignored.
        for (const QString &f : fields) {
            if (f == QLatin1String("id"))
                continue;
            const auto v = values.constFind(f);
            bound << (v == values.cend() || v->isNull() ? QStringLiteral("") : *v);  // an empty item, never NULL
        }
        return m_db.ExecuteKept(m_rowSql, bound);
    });
    if (failed(e)) {
        if (error)
            *error = clsDB::ErrorNumber(e) + QStringLiteral(": ") + clsDB::ErrorDescription(e);
        return false;
    }
    // Reached only after the transaction has ended without error, so a failed row causes no
    // requery.
    RequeryWhileRecording();
    return true;
}
