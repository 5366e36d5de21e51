// Identifier and checksum rules, what a frame puts on the bus, and the
// assembly of received bytes into one frame whatever the chunking.
#include "kxTestFixture.h"

#include "kxLinFrame.h"
#include "buses/lin/LinReceiver.h"

using namespace LinFrame;
using kx::test::bytes;

namespace {

// Protected identifier as the bus standard defines it, computed bit by bit in a
// different way from the product: parity bits from a table of the bits they cover.
int referencePid(int id) {
    id &= 0x3F;
    int p0 = 0, p1 = 0;
    for (int bit : {0, 1, 2, 4})
        p0 ^= (id >> bit) & 1;
    for (int bit : {1, 3, 4, 5})
        p1 ^= (id >> bit) & 1;
    return id + 64 * p0 + 128 * (1 - p1);
}

} // namespace

TEST(LinFrameRules, ProtectedIdentifiers) {
    const struct { int in, out; } cases[] = {
        {0x3C, 0x3C}, {0x3D, 0x7D}, {0x00, 0x80}, {0x3F, 0xBF},
        {0x01, 0xC1}, {0x10, 0x50}, {0x7D, 0x7D}, {0xFF, 0xBF},  // own parity bits are replaced
    };
    for (const auto &c : cases)
        EXPECT_EQ(CalcProtectedId(quint8(c.in)), c.out) << std::hex << c.in;
    for (int id = 0; id < 64; ++id)
        EXPECT_EQ(CalcProtectedId(quint8(id)), referencePid(id)) << id;
}

TEST(LinFrameRules, ClassicChecksum) {
    const struct { QByteArray frame; int sum; } cases[] = {
        {bytes({0x3C, 0x80, 0x81}), 0xFD},          // identifier not summed, carry added back
        {bytes({0x3C, 0xFF, 0x01}), 0xFE},          // FF + 01 = 01 with carry
        {bytes({0x3C, 0x01, 0x02}), 0xFC},
        {bytes({0x10}), 0xFF},                      // no data
        {bytes({0x22, 0xFF, 0xFF, 0xFF, 0xFF}), 0x00},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassicChecksum(c.frame), c.sum) << c.frame.toHex().constData();
    EXPECT_EQ(ChecksumAdd(0xFF, 0x01), 0x01);
    EXPECT_EQ(ChecksumAdd(0x80, 0x80), 0x01);
    EXPECT_EQ(ChecksumAdd(0x7F, 0x80), 0xFF);
}

TEST(LinFrameRules, AnswerLengthByIdentifier) {
    const struct { int id, len; } cases[] = {
        {0x00, 1}, {0x1F, 1}, {0x20, 3}, {0x2F, 3}, {0x30, 7}, {0x3F, 7}, {0x7D, 7}, {0xA0, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnswerLength(quint8(c.id)), c.len) << std::hex << c.id;
}

TEST(LinFrameRules, WhatAFramePutsOnTheBus) {
    const struct {
        QByteArray frame;
        int checkSum;
        QByteArray wire;
        int boxChecksum;
        bool refused;
    } cases[] = {
        {bytes({0x3C, 0x01, 0x02}), -1, bytes({0x3C, 0x01, 0x02, 0xFC}), 0xFC, false},
        {bytes({0x3C, 0x80, 0x81, 0x80}), -2, bytes({0x3C, 0x80, 0x81, 0x80}), -1, false},
        // identifier 3D: no checksum in calculate mode, and the box is told "none"
        {bytes({0x7D, 0x11, 0x22}), -1, bytes({0x7D, 0x11, 0x22}), -1, false},
        {bytes({0x3C, 0x01}), 0xA5, bytes({0x3C, 0x01, 0xA5}), 0xA5, false},
        {bytes({0x3C, 0x01}), 0, bytes({0x3C, 0x01, 0x00}), 0, false},
        // a forced checksum that is no byte is refused: nothing goes out
        {bytes({0x3C, 0x01}), 0x1A5, QByteArray(), -1, true},
        {bytes({0x3C, 0x01}), 300, QByteArray(), -1, true},
        {bytes({0x3C, 0x01}), -5, QByteArray(), -1, true},
        // a lone identifier (header) with checksum omitted
        {bytes({0x7D}), -2, bytes({0x7D}), -1, false},
    };
    for (const auto &c : cases) {
        const Plan p = planFrame(c.frame, qint16(c.checkSum));
        EXPECT_EQ(p.bytes, c.wire) << c.frame.toHex().constData() << " " << c.checkSum;
        EXPECT_EQ(p.boxChecksum, c.boxChecksum) << c.frame.toHex().constData() << " " << c.checkSum;
        EXPECT_EQ(p.refused, c.refused);
    }
    EXPECT_EQ(planFrame(bytes({0x3C, 0x01, 0x02}), -1).sentText, QStringLiteral(" 3C 01 02 FC"));
    EXPECT_EQ(FormatDataBytes(bytes({0x3c, 0x0a, 0xff}), 2), QStringLiteral("3C 0A"));
    EXPECT_EQ(FormatDataBytes(bytes({0x3c, 0x0a, 0xff}), 2, true), QStringLiteral("0A FF"));
    EXPECT_EQ(FormatDataBytes(bytes({0x3c}), 5), QStringLiteral("3C"));
}

// Whether a frame carries the checksum it is given: on the serial path the
// planner puts a forced checksum after every frame of at least one byte; the
// box sends an identifier alone as a header, without one.
TEST(LinFrameRules, WhichFramesCarryAChecksum) {
    for (int length = 0; length <= 3; ++length) {
        const QByteArray frame = bytes({0x3C, 0x01, 0x02}).left(length);
        EXPECT_EQ(carriesChecksum(length, false), planFrame(frame, 0x5A).bytes.size() > frame.size()) << length;
        EXPECT_EQ(carriesChecksum(length, true), length >= 2) << length;
    }
}

// The bus read back after a break: 00 (the break), 55 (sync), identifier, data, checksum.
TEST(LinReceiverAssembly, SameFrameWhateverTheChunking) {
    const QByteArray bus = bytes({0x00, 0x55, 0x7D, 0x00, 0x22, 0x33, 0xAA});
    const QByteArray sumBytes = bytes({0x00, 0x22, 0x33});
    quint8 cs = 0;
    for (char b : sumBytes)
        cs = ChecksumAdd(cs, quint8(b));
    QByteArray wire = bus;
    wire[wire.size() - 1] = char(cs ^ 0xFF);

    const QList<QList<int>> cuttings = {{7}, {1}, {2}, {3, 4}, {1, 6}, {6, 1}, {2, 1, 3, 1}, {4, 3}};
    for (const auto &cutting : cuttings) {
        LinReceiver rx;
        rx.breakSeen();
        int pos = 0, syncs = 0, k = 0;
        while (pos < wire.size()) {
            const int n = qMin(cutting.at(k++ % cutting.size()), int(wire.size()) - pos);
            syncs += rx.feed(wire.mid(pos, n), true, false);
            pos += n;
        }
        EXPECT_EQ(syncs, 1);
        // a data byte 00 at the start of a chunk is kept; the checksum byte is not shown
        EXPECT_EQ(rx.text(), QStringLiteral("7D 00 22 33")) << cutting.size();
        EXPECT_EQ(rx.sum(), 0xFF);
    }
}

TEST(LinReceiverAssembly, NoAnswerWrongChecksumAndIdleTraffic) {
    // only the echo of the header came back: no checksum byte, sum 0 (an error)
    LinReceiver rx;
    rx.breakSeen();
    rx.feed(bytes({0x00, 0x55}), true, false);
    rx.feed(bytes({0x7D}), true, false);
    EXPECT_EQ(rx.text(), QStringLiteral("7D"));
    EXPECT_NE(rx.sum(), 0xFF);

    // a wrong checksum leaves the sum short of FF
    LinReceiver bad;
    bad.breakSeen();
    bad.feed(bytes({0x00, 0x55, 0x3C, 0x80, 0x81, 0xFC}), true, false);
    EXPECT_EQ(bad.text(), QStringLiteral("3C 80 81"));
    EXPECT_EQ(bad.sum(), 0xFE);

    // a new break starts the next frame afresh
    bad.resetFrame();
    bad.breakSeen();
    bad.feed(bytes({0x00, 0x55, 0x3C, 0x80, 0x81, 0xFD}), true, false);
    EXPECT_EQ(bad.text(), QStringLiteral("3C 80 81"));
    EXPECT_EQ(bad.sum(), 0xFF);

    // while idle, bytes that do not start with the break's 0 open no frame
    EXPECT_TRUE(LinReceiver::IsIdleData(bytes({0x55, 0x10}), false));
    EXPECT_FALSE(LinReceiver::IsIdleData(bytes({0x55, 0x10}), true));
    EXPECT_FALSE(LinReceiver::IsIdleData(bytes({0x00, 0x55}), false));
    EXPECT_FALSE(LinReceiver::IsIdleData(QByteArray(), false));

    // a dummy frame's bytes stay out of the received text
    LinReceiver dummy;
    dummy.breakSeen();
    EXPECT_EQ(dummy.feed(bytes({0x00, 0x55, 0x3C, 0x80}), true, true), 1);
    EXPECT_TRUE(dummy.text().isEmpty());
}
