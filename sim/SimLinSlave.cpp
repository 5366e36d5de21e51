/*
 * Follows each frame from its break through sync byte, identifier and data, and decides at the
 * identifier whether to answer or to let the master's bytes come in. Received bytes and answers
 * share one output buffer, which a timer empties, so the echo of a header leaves before its
 * answer. The current frame is the last one in m_frames, and the states after Idle rely on it
 * being there.
 */
#include "SimLinSlave.h"

#include "kxLinFrame.h"

#include "FakeSerialLines.h"

namespace kx::sim {

bool SimLinSlave::Frame::checksumOk() const {
    // One byte cannot be both data and checksum. The identifier is put in front just as in
    // answerHeader, so both calculations get the same layout.
    if (data.size() < 2)
        return false;
    QByteArray frame(1, char(pid));
    frame += data.left(data.size() - 1);
    return LinFrame::ClassicChecksum(frame) == quint8(data.back());
}

SimLinSlave::SimLinSlave() {
    if (!m_peer.isOpen())
        qFatal("SimLinSlave: %s", qPrintable(m_peer.errorText()));
    m_peer.setNotify(true);
    connect(&m_peer, &PtyPeer::readyRead, this, &SimLinSlave::onReadable);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &SimLinSlave::flush);
}

SimLinSlave::~SimLinSlave() {
    if (m_installed)
        kx::kxSerialControl::setLinesFactory(nullptr);
}

std::shared_ptr<kx::SerialLines> SimLinSlave::makeLines() {
    auto lines = std::make_shared<FakeSerialLines>();
    // The lines are shared with the port and may outlive the slave; a break then goes nowhere.
    QPointer<SimLinSlave> self(this);
    lines->onBreak = [self](bool on) {
        if (self)
            self->lineBreak(on);
    };
    return lines;
}

void SimLinSlave::installOnPort(int port) {
    m_peer.mapToPort(port);
    QPointer<SimLinSlave> self(this);
    kx::kxSerialControl::setLinesFactory([self](kx::kxSerialControl &) -> std::shared_ptr<kx::SerialLines> {
        return self ? self->makeLines() : nullptr;
    });
    m_installed = true;
}

void SimLinSlave::lineBreak(bool on) {
    if (on == m_breakOn)
        return;
    // What the product wrote before the break belongs to the frame before it.
    onReadable();
    m_breakOn = on;
    // The frame begins when the break is released, and that is also when its 0x00 is recorded and
    // echoed.
    if (on)
        return;
    ++m_breaks;
    m_received.append('\0');
    if (!m_frames.isEmpty() && !m_frames.last().ended)
        endFrame(m_frames.last());
    m_frames.append(Frame{});
    m_expected = -1;
    m_state = State::Sync;
    send(QByteArray(1, '\0'));
}

void SimLinSlave::onReadable() {
    const QByteArray in = m_peer.readAvailable();
    for (char c : in)
        take(quint8(c));
}

void SimLinSlave::take(quint8 b) {
    m_received.append(char(b));
    send(QByteArray(1, char(b)));
    switch (m_state) {
    case State::Idle:
        return;
    case State::Sync:
        // A wrong sync byte does not stop the frame; it only keeps the header from being answered.
        m_frames.last().syncOk = (b == 0x55);
        m_state = State::Pid;
        return;
    case State::Pid: {
        Frame &f = m_frames.last();
        f.pid = b;
        // A byte with correct parity comes back unchanged.
        f.pidOk = (LinFrame::CalcProtectedId(b) == b);
        m_state = State::Data;
        answerHeader(f, b);
        return;
    }
    case State::Data: {
        Frame &f = m_frames.last();
        f.data.append(char(b));
        if (!f.ended && m_expected > 0 && f.data.size() == m_expected)
            endFrame(f);
        return;
    }
    }
}

void SimLinSlave::answerHeader(Frame &f, quint8 pid) {
    const quint8 id = pid & 0x3F;
    const bool good = f.syncOk && f.pidOk && !m_silent;
    QByteArray answer;
    bool raw = false;
    if (m_node) {
        if (good)
            answer = m_node->response(id);
        if (answer.isEmpty()) {
            const int n = m_node->frameLength(id);
            // One more for the checksum: a length of 2 ends the frame at the third byte. A bad
            // header gets here too, with an empty answer.
            m_expected = n < 0 ? -1 : n + 1;
            return;
        }
    } else {
        const auto it = m_responses.constFind(id);
        // m_expected stays at -1 without a node, so such a frame is ended by the next break.
        if (!good || it == m_responses.constEnd())
            return;
        answer = it->first;
        raw = it->second;
    }
    if (!raw) {
        QByteArray frame(1, char(pid));
        frame += answer;
        quint8 cs = LinFrame::ClassicChecksum(frame);
        if (m_wrongChecksum)
            cs ^= 0x01;
        answer.append(char(cs));
    }
    f.answered = true;
    // The slave's own bytes do not pass through take, so the frame gets them here.
    f.data = answer;
    send(answer);
    if (m_node)
        endFrame(f);
}

void SimLinSlave::endFrame(Frame &f) {
    // Set before the call, so the frame is not ended twice. The node gets a copy that stays valid
    // even if it clears m_frames, where f lives.
    f.ended = true;
    if (m_node) {
        const Frame copy = f;
        m_node->frameEnded(copy);
    }
}

void SimLinSlave::send(const QByteArray &bytes) {
    // Drops answers as well as the echo.
    if (!m_echo)
        return;
    m_out += bytes;
    // A running timer is left alone, so new bytes do not cut short the pause between chunks.
    if (!m_flushTimer.isActive())
        m_flushTimer.start(0);
}

void SimLinSlave::flush() {
    if (m_out.isEmpty())
        return;
    qsizetype n = m_out.size();
    if (!m_chunks.isEmpty()) {
        // Sizes are cycled and count as at least 1: with {1, 3}, five waiting bytes go out as 1,
        // 3, 1.
        n = qMin<qsizetype>(n, qMax(1, m_chunks.at(m_chunkPos % m_chunks.size())));
        ++m_chunkPos;
    }
    // After a failed write the bytes stay in the buffer and the timer tries again.
    if (m_peer.write(m_out.left(n)))
        m_out.remove(0, n);
    // A pause between chunks lets the product read each one on its own.
    if (!m_out.isEmpty())
        m_flushTimer.start(m_chunks.isEmpty() ? 1 : 3);
}

QList<SimLinSlave::Frame> SimLinSlave::frames() const { return m_frames; }

void SimLinSlave::clearRecords() {
    m_frames.clear();
    m_expected = -1;
    m_received.clear();
    m_breaks = 0;
    // With the list empty, take must not reach for a last frame; bytes up to the next break are
    // only recorded and echoed.
    m_state = State::Idle;
}

} // namespace kx::sim
