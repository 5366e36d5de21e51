#pragma once
// The steps of a save through a temporary file beside the target that is
// renamed over it, each checked: a save that fails anywhere, a full disk
// included, keeps the old file byte for byte and gives the system's reason
// ("No space left on device"). QSaveFile keeps the mode of the file it
// replaces and gives a new file the mode of an ordinary save.
#include <QSaveFile>
#include <QString>

namespace kx {

// Where a save to path puts its file: the end of path's chain of links (a file
// that need not exist yet). False with the reason when something other than a
// regular file is there, which a save must never replace.
bool saveTarget(const QString &path, QString *target, QString *error);
// Opens the temporary file; false with the reason, also for a target that
// saveTarget refuses.
bool openSave(QSaveFile &file, QString *error);
// Writes every byte to the disk (no buffer of Qt's in between, so the reason
// of a failure is the system's own); false with the reason.
bool writeSave(QSaveFile &file, const char *data, qsizetype size, QString *error);
// Puts the file in place of the old one once its bytes are on the disk; on any
// failure the temporary file goes and false comes with the reason.
bool commitSave(QSaveFile &file, QString *error);

} // namespace kx
