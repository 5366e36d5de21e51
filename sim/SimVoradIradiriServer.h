#pragma once
// A motor-controller server for tests: answers the eight methods from its own
// state, records every call as a text line, and can be told to return an error
// code or to throw from a method.
//
//   auto &srv = kx::sim::SimVoradIradiriServer::install();   // registered under the box's program id
//   GetSharedRizIra();                                       // finds the server
#include "ports/rizira/VoradIradiriServer.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

namespace kx::sim {

class SimVoradIradiriServer final : public VoradIradiriServer {
    Q_OBJECT
public:
    // Registers a factory that creates servers; the last one created is returned
    // by last(). uninstall() removes the factory.
    static void install();
    static void uninstall();
    static SimVoradIradiriServer *last();

    ~SimVoradIradiriServer() override;

    // The error code a method writes (by method name), or an error it throws.
    void setErrorCode(const QString &method, int code) { m_codes[method] = code; }
    void throwFrom(const QString &method, long number) { m_throws[method] = number; }

    QVariant version = 20, flags = 1, linRate = 19200, i2cRate = 100000;
    QVariantList receiveAnswer;   // bytes written into frameSlots 1.. by a receive
    QVariant receiveCount = 2;
    QVariantList fullStatus1 = {1, 2, 3, 4, 5, 6, 7, 8, 0xAB};
    QVariantList fullStatus2 = {0x1234, 0xBEEF, 7};
    QStringList calls;

    void Rizira_Set_LIN_Baudrate(const QVariant &rate, QVariant &errorCode) override;
    void Rizira_Set_I2C_Speed(const QVariant &speed, QVariant &errorCode) override;
    void Rizira_Select_Channel(qint32 &channel, QVariant &errorCode) override;
    void RizIra_Get_Status(QVariant &version, QVariant &flags, QVariant &linRate, QVariant &i2cRate,
                           QVariant &errorCode) override;
    void Rizira_Transmit_Frame_Raw(qint16 mode, qint32 countLessOne, const QVariant *frameSlots,
                                   QVariant &errorCode) override;
    void Rizira_Receive_Frame_Raw(const QVariant &timeoutMs, const QVariant &bytesExpected, const QVariant &address,
                                  QVariant &count, QVariant *frameSlots, QVariant &errorCode) override;
    void GetFullStatus1(qint16 address, QVariant *values, QVariant &errorCode) override;
    void GetFullStatus2(qint16 address, QVariant *values, QVariant &errorCode) override;

private:
    void finish(const QString &method, QVariant &errorCode);
    QHash<QString, int> m_codes;
    QHash<QString, long> m_throws;
};

} // namespace kx::sim
