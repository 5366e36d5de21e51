// What the three back ends share: the question of a failed read step, the step
// runners of a read and a write, and the choice of the back end of a kind.
#include "gpib/core/GpibBackEnd.h"

#include "gpib/core/GPIBCoreText.h"
#include "gpib/core/GpibBackEnds.h"
#include "kxError.h"
#include "kxPrompter.h"

namespace kx::gpib {

Failure failureOf(const std::exception &e) {
    // The pointer form of the cast gives null on a mismatch instead of throwing, so other
    // exceptions fall through to their what() text.
    if (auto *k = dynamic_cast<const kx::Error *>(&e))
        return {k->number(), k->description()};
    return {0, QString::fromLocal8Bit(e.what())};
}

// The caller names the continuing answer because the button sets differ. Any other answer leaves
// the mode as it is, and the caller isn't told which was given.
void GpibBackEnd::askDeferred(const QString &text, int buttons, const QString &title, int continueAnswer) {
    if (kx::prompter().msgBox(text, buttons, title) == continueAnswer)
        m_core.setDefferedMode(true);
}

void GpibBackEnd::readFailedQuestion(qint16 adr) {
    askDeferred(QStringLiteral(" Failed GPIBRead(") + QString::number(adr) + kCrLf
                    + QStringLiteral(" Continue Program execution in deffered mode?"),
                kx::vbYesNo | kx::vbExclamation, QStringLiteral("WinQuill ERROR:"), kx::vbYes);
}

// Nothing is returned, so a later step can't tell from here that an earlier one failed.
void ReadSteps::operator()(const std::function<void()> &step) const {
    try {
        step();
    } catch (const kx::Error &e) {
        // An NI read that returned no byte: the reply stays as it was.
        if (e.number() != kx::errInvalidArgument)
            m_question();
    } catch (const std::exception &) {
        // These errors carry no number to test, so they always ask. This handler must follow the
        // kx::Error one, or it would catch those errors first.
        m_question();
    }
}

bool WriteSteps::operator()(const std::function<void()> &step) const {
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        auto *k = dynamic_cast<const kx::Error *>(&e);
        if (k && k->number() == kx::errDiskFull) {
            kx::prompter().msgBox(QStringLiteral("Error writing to Output stream [") + blankLed(m_adr) + ']' + m_cmd,
                                  kx::vbCritical | kx::vbOKOnly);
            // The rest of the failed step is skipped, yet true lets the caller run its next step.
            return true;
        }
        m_closeFile();
        // For address 5 and command *RST the line reads "ERR 101: Failed Write :[ 5] *RST".
        m_core.logentry(QStringLiteral("ERR 101: Failed Write :[") + blankLed(m_adr) + QStringLiteral("] ") + m_cmd);
        return false;
    }
}

std::unique_ptr<GpibBackEnd> makeBackEnd(enumGPIBSupportType kind, clsGPIBCore &core,
                                         std::function<void()> closeCoreFile) {
    if (kind == typGPIB_NotRecognised)
        return nullptr;
    // An installed whole back end wins over the switch, and closeCoreFile is then dropped unused.
    if (std::unique_ptr<GpibBackEnd> whole = makeWholeBackEnd(kind, core))
        return whole;
    switch (kind) {
    case typGPIB_NI:
        return makeNiBackEnd(core, std::move(closeCoreFile));
    case typGPIB_Agilent:
        return makeVisaBackEnd(core, std::move(closeCoreFile));
    case typGPIB_Win9x:
        return makeDeviceFileBackEnd(core);
    default:
        return nullptr;
    }
}

} // namespace kx::gpib
