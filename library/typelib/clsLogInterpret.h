#pragma once
// The log interpreter: a window that keeps a command or history log, lets the
// user view, edit, load, save and run it, and hands every line of a run to the
// host through RunCommandRequest, which the host executes its own way.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWidget;
class frmLogInterpret;
class LogInterpretWindow;

// How a run goes on: the Continue argument of RunCommandRequest.
enum enumRunStatus : int {
    rsStop = 0,
    rsRun = 1,
};

class clsLogInterpret : public QObject {
    Q_OBJECT
public:
    explicit clsLogInterpret(QObject *parent = nullptr);
    // Unloads the window (it saves its settings).
    ~clsLogInterpret() override;

    // The comment marker of the log ("'" unless set); one set before Init is
    // handed to the window by Init.
    QString CommentMarker() const { return m_commentMarker; }
    void setCommentMarker(const QString &marker);
    // While True the log refuses loading and editing.
    void setLockLog(bool lock);
    bool LockLog() const;
    // The current line, -1 for an empty log.
    qint32 InstructionPointer() const;

    // Creates the window (a second call unloads the first one). IDverify: a
    // loaded file must carry this application's identifier.
    void Init(bool IDverify, const QString &Caption = QStringLiteral("Log Viewer & Interpreter"),
              QWidget *ParentForm = nullptr);
    // The identifier written into and expected in files, the file name the
    // dialogs propose and filter entries put before the window's own.
    void SetFileAccess(const QString &FileID, const QString &DefFileN = QString(),
                       const QString &DefFileFilt = QString());
    // Runs the log from a line (-1: the current one) for a number of lines (-1:
    // to the end, 0: the window's step choice); returns when the run has ended.
    void RunExecution(qint32 FirstInstructionPointer = -1, qint32 StepsToDo = -1);
    void StopExecution();
    // Makes a line current (clamped to the log).
    void Jump(qint32 InstructionPointer = 0);
    void Entry(const QString &Ln);
    // Before the current line.
    void Insert(const QString &Ln);
    // The current line.
    void Delete();
    void ReplaceLine(qint32 IPtr, const QString &NewStr);
    void EditLine(qint32 IPtr);
    void Edit();
    void ClearLog();
    void Show();
    void Hide();
    // Places the window (twips); a missing width or height keeps the current one.
    void SetWindow(qint32 Lefts, qint32 Tops, const QVariant &Widths = QVariant(),
                   const QVariant &Heights = QVariant());

signals:
    // For "@RUN", every line of a run, "@DONE" (with an error text after a
    // failure), console commands and "@SWEEPER RUN"/"@SWEEPER DONE". A changed
    // Command replaces the executed line; Continue = rsStop ends the run.
    void RunCommandRequest(QString &Command, enumRunStatus &Continue);
    // The user closed the window; it has hidden itself.
    void HideRequest();

private:
    LogInterpretWindow &window() const;
    void releaseWindow();

    QPointer<frmLogInterpret> m_window;
    QString m_fileId;
    QString m_commentMarker;
};
