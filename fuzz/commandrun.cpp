// Running a master's command list, not only loading it: the input's lines are
// the list of an I2C or LIN panel and the sequencer replays them (gaps, waits,
// breakpoints, byte counts, checksum modes) against a master that records
// what it is asked, on a virtual clock so waits of any length cost no time.
// The first byte picks the options: bit 0 LIN, bit 1 single step, bit 2 "Send
// Check Sum", bit 3 the master logs its frames into the list as a real one
// does, bit 4 a stop and bit 5 a pause at every third frame.
// Seeds: tests/framelog/golden fuzz/seeds/commandfile
// Grow: fuzz/seeds/commandrun/logged.I2C 32001 lines
// MaxLen: 40960
#include "kxFuzz.h"

#include "VirtualClock.h"
#include "buses/cmdlist/CommandListModel.h"
#include "buses/cmdlist/CommandListSequencer.h"

#include <functional>

namespace {

using FrameLog::Dialect;

class FuzzMaster : public kx::SequencerMaster {
public:
    FuzzMaster(kx::CommandListModel &list, kx::sim::VirtualClock &clock, quint8 options)
        : m_list(list), m_clock(clock), m_options(options) {}

    std::function<void()> stop;
    std::function<void()> pause;

    void replayFrame(const kx::ReplayFrame &f) override {
        // Each wait ends before the master is called: time starts again at 0,
        // so a long list of the longest waits never runs the clock over.
        m_clock.setMs(0);
        if (m_options & 8) {
            m_list.logEntry(FrameLog::kTagTransmit,
                            m_list.dialect() == Dialect::LIN
                                ? FrameLog::linTransmitText(0, f.frame, f.description)
                                : FrameLog::i2cTransmitText(0, f.frame, {}, f.bytesToReceive, f.description));
            m_list.logEntry(FrameLog::kTagReceive, FrameLog::receiveText(QStringLiteral("60")));
        }
        if (++m_frames % 3 == 0) {
            if (m_options & 16)
                stop();
            if (m_options & 32)
                pause();
        }
    }
    void recordWait(const QString &tag, const QString &text) override {
        m_clock.setMs(0);
        if (m_options & 8)
            m_list.logEntry(tag, text);
    }
    bool singleStep() const override { return m_options & 2; }
    bool sendChecksum() const override { return m_options & 4; }

private:
    kx::CommandListModel &m_list;
    kx::sim::VirtualClock &m_clock;
    quint8 m_options;
    int m_frames = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    static kx::sim::VirtualClock *clock = new kx::sim::VirtualClock;
    clock->setMs(0);
    const quint8 options = data[0];
    QStringList lines = kx::fuzz::text(data + 1, size - 1).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);

    kx::CommandListModel list((options & 1) ? Dialect::LIN : Dialect::I2C);
    list.setLines(lines);
    FuzzMaster master(list, *clock, options);
    kx::CommandListSequencer sequencer(&list, &master);
    master.stop = [&sequencer] { sequencer.stopEvent(); };
    master.pause = [&sequencer] { sequencer.pauseResumeEvent(); };
    // A few runs: each goes on where the one before stopped (a breakpoint, a
    // step, a pause) or starts again at the top.
    for (int run = 0; run < 4; ++run) {
        clock->setMs(0);
        sequencer.runCommandList();
    }
    kx::fuzz::resetPrompter();
    return 0;
}
