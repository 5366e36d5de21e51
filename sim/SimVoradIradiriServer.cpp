/*
 * Imitates the motor-controller server with settable fields in place of hardware. Each server
 * method first logs its call, then lets finish() throw or write the error code, and after that
 * updates state or fills its outputs. A throw therefore leaves the call on record but the state
 * and outputs untouched, whereas a nonzero error code does not stop the rest of the method. Tests
 * reach the server made by the factory through last().
 */
#include "SimVoradIradiriServer.h"

#include "kxError.h"

namespace kx::sim {

namespace {
// Not an owner: whoever receives the server from the factory controls its lifetime.
SimVoradIradiriServer *g_last = nullptr;
}

void SimVoradIradiriServer::install() {
    kx::registerServerFactory(kx::kVoradIradiriProgId, [] {
        auto s = std::make_unique<SimVoradIradiriServer>();
        // Noted before release() hands the object over, because the factory's caller gets it only
        // as a QObject.
        g_last = s.get();
        return std::unique_ptr<QObject>(s.release());
    });
}

void SimVoradIradiriServer::uninstall() { kx::registerServerFactory(kx::kVoradIradiriProgId, nullptr); }

SimVoradIradiriServer *SimVoradIradiriServer::last() { return g_last; }

SimVoradIradiriServer::~SimVoradIradiriServer() {
    // Destroying an older server must not clear the pointer to a newer one.
    if (g_last == this)
        g_last = nullptr;
}

// A throw set for a method wins over an error code and leaves errorCode unwritten. Methods with no
// entry report 0.
void SimVoradIradiriServer::finish(const QString &method, QVariant &errorCode) {
    if (m_throws.contains(method))
        throw kx::Error(m_throws.value(method), QStringLiteral("server failure"), method);
    errorCode = m_codes.value(method, 0);
}

void SimVoradIradiriServer::Rizira_Set_LIN_Baudrate(const QVariant &rate, QVariant &errorCode) {
    calls << QStringLiteral("Rizira_Set_LIN_Baudrate(%1)").arg(rate.toString());
    finish(QStringLiteral("Rizira_Set_LIN_Baudrate"), errorCode);
    linRate = rate;
}

void SimVoradIradiriServer::Rizira_Set_I2C_Speed(const QVariant &speed, QVariant &errorCode) {
    calls << QStringLiteral("Rizira_Set_I2C_Speed(%1)").arg(speed.toString());
    finish(QStringLiteral("Rizira_Set_I2C_Speed"), errorCode);
    i2cRate = speed;
}

void SimVoradIradiriServer::Rizira_Select_Channel(qint32 &channel, QVariant &errorCode) {
    calls << QStringLiteral("Rizira_Select_Channel(%1)").arg(channel);
    finish(QStringLiteral("Rizira_Select_Channel"), errorCode);
    // Replaces bit 0 alone: flags 5 with channel 0 become 4, and the higher flag bits survive.
    flags = (flags.toInt() & ~1) | (channel & 1);
}

void SimVoradIradiriServer::RizIra_Get_Status(QVariant &v, QVariant &f, QVariant &l, QVariant &i,
                                              QVariant &errorCode) {
    calls << QStringLiteral("RizIra_Get_Status");
    finish(QStringLiteral("RizIra_Get_Status"), errorCode);
    v = version;
    f = flags;
    l = linRate;
    i = i2cRate;
}

void SimVoradIradiriServer::Rizira_Transmit_Frame_Raw(qint16 mode, qint32 countLessOne, const QVariant *frameSlots,
                                                      QVariant &errorCode) {
    QStringList s;
    // Reads ten slots unconditionally, so the caller's array must hold at least ten.
    for (int k = 0; k < 10; ++k)
        s << frameSlots[k].toString();
    calls << QStringLiteral("Rizira_Transmit_Frame_Raw(%1,%2,%3)").arg(mode).arg(countLessOne).arg(s.join(QLatin1Char(',')));
    finish(QStringLiteral("Rizira_Transmit_Frame_Raw"), errorCode);
}

void SimVoradIradiriServer::Rizira_Receive_Frame_Raw(const QVariant &timeoutMs, const QVariant &bytesExpected,
                                                     const QVariant &address, QVariant &count, QVariant *frameSlots,
                                                     QVariant &errorCode) {
    QStringList s;
    // The nine slots are logged as the caller passed them, before the answer overwrites any.
    for (int k = 0; k < 9; ++k)
        s << frameSlots[k].toString();
    calls << QStringLiteral("Rizira_Receive_Frame_Raw(%1,%2,%3,%4)")
                 .arg(timeoutMs.toString(), bytesExpected.toString(), address.toString(), s.join(QLatin1Char(',')));
    finish(QStringLiteral("Rizira_Receive_Frame_Raw"), errorCode);
    // Slot 0 is left alone and at most eight bytes are copied, into slots 1 to 8. The count comes
    // from receiveCount, not from the answer's size, so a test can make the two disagree.
    for (int k = 0; k < receiveAnswer.size() && 1 + k < 9; ++k)
        frameSlots[1 + k] = receiveAnswer.at(k);
    count = receiveCount;
}

void SimVoradIradiriServer::GetFullStatus1(qint16 address, QVariant *values, QVariant &errorCode) {
    calls << QStringLiteral("GetFullStatus1(%1)").arg(address);
    finish(QStringLiteral("GetFullStatus1"), errorCode);
    // A list shorter than nine leaves the remaining slots as the caller had them; extra entries
    // are ignored.
    for (int k = 0; k < 9 && k < fullStatus1.size(); ++k)
        values[k] = fullStatus1.at(k);
}

void SimVoradIradiriServer::GetFullStatus2(qint16 address, QVariant *values, QVariant &errorCode) {
    calls << QStringLiteral("GetFullStatus2(%1)").arg(address);
    finish(QStringLiteral("GetFullStatus2"), errorCode);
    for (int k = 0; k < 3 && k < fullStatus2.size(); ++k)
        values[k] = fullStatus2.at(k);
}

} // namespace kx::sim
