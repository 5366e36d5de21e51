#pragma once
// A WGL recording of the W2TAP traffic: a header, one comment line per frame,
// one vector line per clock pulse and per reset, and the closing lines. The
// recording goes to a temporary file beside the chosen one, which replaces it
// when the recording is closed; a crash leaves the old file and the partial
// temporary one.
#include <QString>
#include <memory>

class QFile;

namespace kx {

class WglRecorder {
public:
    WglRecorder();
    ~WglRecorder();

    // Opens the temporary file and writes the header; false with the reason when
    // it cannot be written.
    bool open(const QString &fileName, const QString &header, const QString &createdText, quint32 tick,
              QString *error);
    bool isOpen() const { return bool(m_file); }
    // Writes the closing lines and puts the recording in place of the chosen
    // file; false with the reason when a step failed (what could be written
    // still replaces the file).
    bool close(QString *error);

    // Body lines; false when the line could not be written.
    bool comment(const QString &text);
    bool clockVector(int dataIn, int dataOut, quint32 tick);
    bool resetVector(quint32 tick);
    // Hands what is buffered to the file; false when that fails.
    bool flush();
    QString errorText() const;

    static QString patternLine();

private:
    bool writeLine(const QString &line);
    QString elapsed(quint32 tick) const;

    std::unique_ptr<QFile> m_file;
    QString m_target;
    quint32 m_start = 0;
    qint32 m_vector = 0;
};

} // namespace kx
