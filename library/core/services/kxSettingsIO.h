#pragma once
// The writer and the reader of form settings files, behind
// clsSaveLoadSettings::SaveItems and LoadItems.
#include <QString>
#include <QVariant>

class clsSaveLoadSettings;

class kxSettingsIO {
public:
    static qint16 save(clsSaveLoadSettings &owner, const QString &filePath, const QVariant &items);
    static qint16 load(clsSaveLoadSettings &owner, const QString &filePath, bool restoreWPos);

    // Cuts the comment off a line in place: the text before the first
    // apostrophe, trimmed, unless that apostrophe follows a double quote.
    static QVariant StripLineComment(QString &line);

    // The file ID line.
    static const QString &fileId();
};
