#pragma once
// The commander windows' side of the instrument rack. A device whose id names a
// motor parameter reports a value: its field takes it and its command goes out.
// A device with one of the window's fields as generator target writes it
// (SetGeneratedValue); one with an answer box as meter source asks for it to be
// read (GenericMeterReadout). The fields are dragged onto the device panels.
// Both commanders own one; each hands it its command handler, which every road
// ends in exactly as a click on the command's button does.
#include "FrameLog.h"
#include "kxUserAction.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

class QCheckBox;
class QWidget;
class colGPIBDevices;

namespace kxgui {

class CommandFields;

class InstrumentLink : public QObject {
    Q_OBJECT
public:
    // One row of the by-name table: the device id, the field its value goes
    // into and the command that carries it.
    struct NamedField {
        const char *deviceId;
        int field;
        int command;
    };
    static const QList<NamedField> &namedFields();
    // The row of a device id (any case, whole id); nullptr when none matches.
    static const NamedField *namedField(const QString &deviceId);

    // sendCommand is the window's command handler; it reports its own errors.
    InstrumentLink(QWidget *form, CommandFields &fields, FrameLog::Dialect dialect, std::function<void(int)> sendCommand);

    // Follows the rack's NewValue from now on (nullptr: no rack).
    void setDevices(colGPIBDevices *devices);

    void mvarDevices_NewValue(const QString &DeviceId, const QVariant &Value);
    // Errors of a value that is no number, of an address or check box, and a
    // value the field's bar cannot take reach the calling device.
    void SetGeneratedValue(QObject *TargetControl, const QVariant &Value);
    void GenericMeterReadout(QObject *SourceControl);

    // ---- Dragging ---------------------------------------------------------------------
    // The field can be dragged onto a device panel (draggable) and takes the
    // focus while a drag passes over it; a drop on it changes nothing.
    void addDragField(QWidget *field, bool draggable = true);
    // chkCmd(i): a drag over it inverts it once, a drop inverts it.
    void addDragCheckBox(QCheckBox *box);
    // A drag over the window's background.
    void Form_DragOver(QObject *source);
    void chkCmd_DragOver(int Index);
    void chkCmd_DragDrop(int Index);
    bool chkDragToggled() const { return mblnChkDragToggled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *checkBox(int index) const;
    // Step 3 of a generated value for a field: its bar follows, or the value is refused.
    void fieldFollows(QObject *box, int index);
    // Sends the command as its button does, as an action of the link's.
    void sendForDevice(int code);
    // The link's own message box, one at a time: false when another is open.
    bool report(const QString &text);
    void addressFollows(const QString &name, int index, qint32 number);
    // A meter source that is no answer box is reported at its first reading
    // only; a drag of the control, which may link it anew, reports it again.
    // True the first time: the control is then remembered as reported.
    bool firstReportOf(QObject *source);
    void forgetReported(QObject *control);

    QWidget *m_form;
    CommandFields &m_fields;
    FrameLog::Dialect m_dialect;
    std::function<void(int)> m_send;
    QPointer<colGPIBDevices> mvarDevices;
    bool mblnChkDragToggled = false;
    QList<QPointer<QObject>> m_reportedSources;
    // Values come on every reading: what stops their commands (no port open)
    // is said once, until it is gone and comes back.
    kx::StandingNotices m_notices;
    bool m_reporting = false;
};

} // namespace kxgui
