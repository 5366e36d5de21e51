#pragma once
// A WGL recording of the W2TAP traffic: a header, one comment line per frame,
// one vector line per clock pulse and per reset, and the closing lines. The
// recording goes to a temporary file beside the chosen one (beside its target
// when the chosen file is a link), which replaces it when the recording is
// closed complete; a chosen file that is no regular file is refused. A
// recording cut by a write error (a full disk) never replaces the chosen file:
// it is kept beside it under a name that says it is partial. A crash leaves the
// old file and the temporary one.
#include <QByteArray>
#include <QString>

namespace kx {

class WglRecorder {
public:
    WglRecorder();
    ~WglRecorder();
    WglRecorder(const WglRecorder &) = delete;
    WglRecorder &operator=(const WglRecorder &) = delete;

    // Creates the temporary file and writes the header; false with the reason
    // when that fails.
    bool open(const QString &fileName, const QString &header, const QString &createdText, quint32 tick,
              QString *error);
    bool isOpen() const { return m_fd >= 0; }
    // Writes the closing lines and puts the recording in place of the chosen
    // file. False with the reason when the recording could not be completed:
    // then the chosen file is left as it was and partialPath() names the file
    // that holds what was recorded.
    bool close(QString *error);

    // Body lines; false once a write failed (close() then gives the reason).
    bool comment(const QString &text);
    bool clockVector(int dataIn, int dataOut, quint32 tick);
    bool resetVector(quint32 tick);
    // Hands what is collected to the file; false when that fails.
    bool flush();
    // Where the last recording that could not be completed was kept: "rec.wgl"
    // gives "rec.partial.wgl", or "rec.partial_2.wgl" and on when that is taken
    // (the temporary file's own name when even that rename failed).
    QString partialPath() const { return m_partial; }

    static QString patternLine();

private:
    bool writeLine(const QString &line);
    bool fail(int error);
    QString elapsed(quint32 tick) const;
    void keepPartial();

    int m_fd = -1;
    QByteArray m_buffer;
    QString m_temporary;
    QString m_target;
    QString m_error;
    QString m_partial;
    bool m_failed = false;
    quint32 m_start = 0;
    qint32 m_vector = 0;
};

} // namespace kx
