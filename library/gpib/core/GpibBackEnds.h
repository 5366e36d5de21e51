#pragma once
// The library layers under the three GPIB back ends, each a small table of the
// calls its back end makes: NI-488.2, VISA and the GPIB device file. The real
// layers load their libraries at run time; tests put the simulated bus in place
// of any of them, or of a whole back end, through setGpibBackEnds.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class clsGPIBCore;
enum enumGPIBSupportType : int;

namespace kx::gpib {

class GpibBackEnd;

// ---- NI-488.2 -----------------------------------------------------------------

// Status word bits.
constexpr int ERR = 0x8000;
constexpr int TIMO = 0x4000;
constexpr int END = 0x2000;
// iberr values the core and the simulated bus use.
constexpr int EDVR = 0;
constexpr int ENOL = 2;
constexpr int EARG = 4;
constexpr int EABO = 6;
constexpr int ENEB = 7;
// End of an address list.
constexpr quint16 NOADDR = 0xFFFF;
// Time-out code of 10 s.
constexpr int T10s = 13;

class NiApi {
public:
    virtual ~NiApi() = default;
    virtual void SendIFC(int board) = 0;
    // addressList ends with NOADDR.
    virtual void ResetSys(int board, const QList<quint16> &addressList) = 0;
    // Returns the device descriptor (-1 on failure, with ERR in ibsta).
    virtual int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) = 0;
    virtual int ibclr(int ud) = 0;
    // Sends the bytes with EOI on the last one; returns ibsta.
    virtual int ibwrt(int ud, const QByteArray &data) = 0;
    // Reads at most count bytes into buffer (resized to what was read); returns ibsta.
    virtual int ibrd(int ud, QByteArray &buffer, int count) = 0;
    virtual int ibonl(int ud, int v) = 0;
    // Status of the last call, as the library reported it on the thread that made it.
    virtual int ibsta() const = 0;
    virtual int iberr() const = 0;
    virtual int ibcnt() const = 0;
    virtual qint64 ibcntl() const = 0;
};

// ---- VISA ------------------------------------------------------------------------

constexpr qint32 VI_SUCCESS = 0;
constexpr qint32 VI_SUCCESS_MAX_CNT = 0x3FFF0006;
constexpr qint32 VI_ERROR_TMO = qint32(0xBFFF0015u);
constexpr qint32 VI_ERROR_RSRC_NFOUND = qint32(0xBFFF0011u);
// Size of the text buffers VISA writes into (status texts, resource names).
constexpr int VI_FIND_BUFLEN = 256;

class VisaApi {
public:
    virtual ~VisaApi() = default;
    virtual qint32 viOpenDefaultRM(quint32 *rm) = 0;
    virtual qint32 viStatusDesc(quint32 object, qint32 status, QString *description) = 0;
    virtual qint32 viFindRsrc(quint32 rm, const QByteArray &expression, quint32 *findList, quint32 *count,
                              QByteArray *description) = 0;
    virtual qint32 viFindNext(quint32 findList, QByteArray *description) = 0;
    virtual qint32 viOpen(quint32 rm, const QByteArray &resource, quint32 accessMode, quint32 timeout,
                          quint32 *vi) = 0;
    virtual qint32 viClose(quint32 object) = 0;
    // Formatted write with one text argument; the core always passes the format "%s\n".
    virtual qint32 viPrintf(quint32 vi, const QByteArray &format, const QByteArray &argument) = 0;
    // Reads at most count bytes into buffer (resized to what was read);
    // VI_SUCCESS_MAX_CNT means the reply goes on.
    virtual qint32 viRead(quint32 vi, QByteArray &buffer, quint32 count) = 0;
};

// ---- The GPIB device file ----------------------------------------------------------

// A text file whose lines are bus commands ("REMOTE 5", "OUTPUT 5 END;*IDN?").
// The core keeps at most one file open at a time (its file number 100); "GPIB0"
// and "gpib0" name the same device. Failures raise kx::Error.
class DeviceFileApi {
public:
    virtual ~DeviceFileApi() = default;
    // The file exists only on Windows 9x.
    virtual bool platformIsWin9x() const = 0;
    virtual void open(const QString &name, bool forOutput) = 0;
    virtual void printLine(const QString &line) = 0;
    // One line, without its end.
    virtual QString lineInput() = 0;
    // One comma- or line-separated item.
    virtual QString input() = 0;
    // Closes the file if it is open.
    virtual void close() = 0;
};

// ---- Which layers the core gets ---------------------------------------------------

// Each maker returns its layer or raises kx::Error: 53 when the library is not
// there, 48 when it is there but cannot be used.
struct BackEnds {
    std::function<std::unique_ptr<NiApi>()> ni;
    std::function<std::unique_ptr<VisaApi>()> visa;
    std::function<std::unique_ptr<DeviceFileApi>()> deviceFile;
    // A whole back end for every kind, in place of the layers above.
    std::function<std::unique_ptr<GpibBackEnd>(enumGPIBSupportType, clsGPIBCore &)> whole;
};

std::unique_ptr<NiApi> createNiLayer();
std::unique_ptr<VisaApi> createVisaLayer();
std::unique_ptr<DeviceFileApi> createDeviceFileLayer();
// The whole back end installed for tests, or nullptr.
std::unique_ptr<GpibBackEnd> makeWholeBackEnd(enumGPIBSupportType kind, clsGPIBCore &core);

// Installs layer makers for cores initialised from now on; empty members
// restore the real layers.
void setGpibBackEnds(BackEnds backEnds);

// The real layers over a named library (tests load missing and broken ones).
std::unique_ptr<NiApi> loadNiLibrary(const QString &fileName);
std::unique_ptr<VisaApi> loadVisaLibrary(const QString &fileName);
std::unique_ptr<DeviceFileApi> createRealDeviceFile();

// The library files the real layers load.
inline constexpr const char *kNiLibraryFile = "libgpib.so.0";
inline constexpr const char *kVisaLibraryFile = "libvisa.so";

} // namespace kx::gpib
