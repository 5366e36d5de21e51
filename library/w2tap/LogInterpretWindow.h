#pragma once
// The log interpreter window as its owner, clsLogInterpret, sees it: the
// members the owner forwards to, the engine that runs the log, and the window
// itself to show, hide, place and unload. frmLogInterpret implements it; the
// owner never needs the window's own header.
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;
class LogInterpreter;
class frmLogInterpret;

class LogInterpretWindow {
public:
    // What the window asks of its owner.
    struct Owner {
        std::function<void()> hideRequest;    // the user closed the window; it has hidden itself
        std::function<QString()> fileId;      // the identifier written into and expected in files
    };
    // A new window for an owner.
    static QPointer<frmLogInterpret> create(const QObject *owner, Owner calls);
    // The window behind a pointer held by its owner; nullptr when it is gone.
    static LogInterpretWindow *of(const QPointer<frmLogInterpret> &window);

    virtual ~LogInterpretWindow() = default;

    virtual QWidget *widget() = 0;
    virtual LogInterpreter &engine() = 0;

    virtual void Init(bool IDverify, const QString &Caption) = 0;
    virtual void setCommentMarker(const QString &marker) = 0;
    virtual void SetFileAccess(const QString &DefFileN, const QString &DefFileFilt) = 0;
    // Runs the log with the window held open; false when a run is in progress.
    virtual bool ExecuteLog(qint32 FirstInstructionPointer, qint32 StepsToDo) = 0;
    virtual void StopInterpret(const QString &StatusText) = 0;
    virtual void Jump(const qint32 &Index) = 0;
    virtual void Entry(const QString &Ln) = 0;
    virtual void Insert(qint32 Index, const QString &Ln) = 0;
    virtual void Delete(qint32 Index) = 0;
    virtual void ReplaceLine(qint32 Index, const QString &NewStr) = 0;
    virtual void EditLine(qint32 Index) = 0;
    virtual void Edit() = 0;
    virtual void ClearLog() = 0;
    // Twips.
    virtual QRect twipsGeometry() const = 0;
    virtual void ArrangeWindow(qint32 Lefts, qint32 Tops, qint32 Widths, qint32 Heights) = 0;
    // Saves the window's settings and deletes it once no run, load or save of it is in progress.
    virtual void Unload() = 0;
};
