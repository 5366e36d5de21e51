#pragma once
// Keeps the state of a window's controls in a form settings file (".kxC"):
// list items with item data, captions, tool tips, values, texts, selected
// indexes and the enabled, checked and visible flags. A window calls Init with
// itself, DefaultLoadForm when it opens and DefaultSaveForm when it closes;
// SaveForm and LoadForm let the user pick a preset file.
#include "kxSettingsFile.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class clsSaveLoadSettings : public QObject {
    Q_OBJECT
public:
    explicit clsSaveLoadSettings(QObject *parent = nullptr);
    ~clsSaveLoadSettings() override;

    QString LastFileSpecSaved() const { return m_lastSaved; }
    QString LastFileSpecLoaded() const { return m_lastLoaded; }
    // The reader's current line (1 = the file ID line) and the last error's text.
    qint16 LineNo() const { return m_lineNo; }
    QString LastError() const { return m_lastError; }

    // Must come first. MenuSave and MenuLoad are accepted and not used: the
    // owner's own menu handlers call SaveForm and LoadForm.
    void Init(QWidget *Frm, QObject *MenuSave = nullptr, QObject *MenuLoad = nullptr);
    void SaveForm2(const QString &ParamString = QString());
    // Items: controls (QObject*) and control arrays (QList<QObject*>); none = all.
    void SaveForm(const QVariantList &Items = QVariantList());
    void LoadForm2(const QString &ParamString);
    void LoadForm(bool RestoreWindowPosition = false);
    void DefaultSaveForm();
    void DefaultLoadForm();
    // Returns 0 or the error number; Items as for SaveForm (a QVariantList or a
    // QList<QObject*>), an invalid QVariant for all controls.
    qint16 SaveItems(const QString &FilePath, const QVariant &Items = QVariant(),
                     const QString &ParamString = QString());
    qint16 LoadItems(const QString &FilePath, bool RestoreWPos, const QString &ParamString = QString());

    // The default file of the window: the application folder, "/.", the
    // window's name, "_default.kxC".
    QString DefaultFileSpec() const;
    // The file dialog's proposal and filter, as Init prepares them.
    QString DialogFileName() const { return m_dlgFileName; }
    QString DialogFilter() const { return m_dlgFilter; }

signals:
    // "Saving <name>" per saved control; "Loading <name>.<key>=<value>" per applied line.
    void Progress(QString &Msg);
    // SAVE: UnknownObject holds the control (QObject*) that the file cannot hold;
    // the owner may write a block starting "[#...]" and ending with an empty line.
    // LOAD: UnknownObject holds the "[#...]" section line; the owner reads its
    // block through FH. Either way the file stays open and the writer or reader
    // goes on where the owner left it.
    void HandleUnknownObject(kxSettingsFile &FH, QVariant &UnknownObject, QString &Direction);

private:
    friend class kxSettingsIO;
    QString showFileDialog(bool save, bool *cancelled);

    QPointer<QWidget> m_form;
    QString m_appFolder;
    QString m_dlgFileName;
    QString m_dlgFilter;
    QString m_lastSaved;
    QString m_lastLoaded;
    QString m_lastError;
    qint16 m_lineNo = 0;
};
