#pragma once
// The maker's motor-controller server as the interface box sees it: eight
// methods with their arguments in the server's order, the last argument always
// receiving an error code (0 success). A method may also throw kx::Error.
// Servers are created by program identifier from a registry; the product
// registers none, so creation fails as on a PC without the server.
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class VoradIradiriServer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VoradIradiriServer() override = default;

    virtual void Rizira_Set_LIN_Baudrate(const QVariant &rate, QVariant &errorCode) = 0;
    virtual void Rizira_Set_I2C_Speed(const QVariant &speed, QVariant &errorCode) = 0;
    virtual void Rizira_Select_Channel(qint32 &channel, QVariant &errorCode) = 0;
    virtual void RizIra_Get_Status(QVariant &version, QVariant &flags, QVariant &linRate, QVariant &i2cRate,
                                   QVariant &errorCode) = 0;
    // slots: the ten frame frameSlots 0 to 9.
    virtual void Rizira_Transmit_Frame_Raw(qint16 mode, qint32 countLessOne, const QVariant *frameSlots,
                                           QVariant &errorCode) = 0;
    // frameSlots: frame frameSlots 0 to 8, out with the query and back with the answer.
    virtual void Rizira_Receive_Frame_Raw(const QVariant &timeoutMs, const QVariant &bytesExpected,
                                          const QVariant &address, QVariant &count, QVariant *frameSlots,
                                          QVariant &errorCode) = 0;
    // values: full-status values 1 to 9.
    virtual void GetFullStatus1(qint16 address, QVariant *values, QVariant &errorCode) = 0;
    // values: full-status values 1 to 3.
    virtual void GetFullStatus2(qint16 address, QVariant *values, QVariant &errorCode) = 0;
};

namespace kx {

using ServerFactory = std::function<std::unique_ptr<QObject>()>;

// The program identifier under which the box's server is looked up.
inline const QString kVoradIradiriProgId = QStringLiteral("ZephVoradIradiriler.VoradIradiri");

// Registers (or, with an empty factory, removes) a server factory.
void registerServerFactory(const QString &progId, ServerFactory factory);
// Creates a server object; raises error 429 when no factory is registered or
// the factory gives nothing.
std::unique_ptr<QObject> createServerObject(const QString &progId);

} // namespace kx
