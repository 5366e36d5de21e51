// The device's numbered options and their list text.
#include "clsDevice.h"

#include "core/runtime/UtiLib.h"
#include "core/runtime/kxVariant.h"
#include "gpib/device/DevicePanel.h"
#include "kxControls.h"
#include "kxCtrlProps.h"
#include "kxError.h"

#include <QAction>

namespace {

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Null counts as False where an option only acts on True.
bool isTrue(const QVariant &v) { return !kx::isNullValue(v) && kx::toBoolean(v); }

// A feedback meter id that a comma, a blank at either end or a line break would
// not let read back as it stands is written after this mark, in a field of its
// own where a list without it holds the flag, with those characters and "%" as
// "%" and two hex digits ("13:FeedBackMeter = NRVD,F,False,#ID#,NRVD%2CF"). Any
// other id is written as it stands, as lists always had it.
const QString kEscapedIdMark = QStringLiteral("#ID#");

bool escapedChar(QChar c) {
    return c == QLatin1Char('%') || c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\r')
        || c == QLatin1Char('\n');
}

bool needsEscapes(const QString &id) {
    return id.contains(QLatin1Char(',')) || id.contains(QLatin1Char('\r')) || id.contains(QLatin1Char('\n'))
        || id.startsWith(QLatin1Char(' ')) || id.endsWith(QLatin1Char(' '));
}

QString escaped(const QString &id) {
    QString out;
    for (const QChar c : id) {
        if (escapedChar(c))
            out += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// A "%" without two hex digits after it stands for itself.
QString unescaped(const QString &text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8())); }

} // namespace

void clsDevice::SetOption(enumDeviceOptions OptionIndex, const QVariant &vData, const QVariant &Data) {
    const Running running(*this);
    switch (OptionIndex) {
    case devopt_InitFetch: return setInitFetchMode(kx::toBoolean(vData));
    case devopt_Autorange: return setAutoRangeMode(kx::toBoolean(vData));
    case devopt_SuppressLog: return setSuppressLog(kx::toBoolean(vData));
    case devopt_AutoReadOut: return setAutoReadOutEnabled(kx::toBoolean(vData));
    case devopt_ExtCallback: return setExternalCallBackEnabled(kx::toBoolean(vData));
    case devopt_WaitForKey: return setWaitForKey(kx::toBoolean(vData));
    case devopt_EnableOutOfRangeMessage: return setEnableOutOfRangeMessage(kx::toBoolean(vData));
    case devopt_SingleOutOfRangeMessage: return setSingleOutOfRangeMessage(kx::toBoolean(vData));
    case devopt_EMCchannel_A_Forward:
        if (isTrue(vData))
            setEMCChannelNRVD(channrvd_A_Forward);
        return;
    case devopt_EMCchannel_B_Reverse:
        if (isTrue(vData))
            setEMCChannelNRVD(channrvd_B_Reverse);
        return;
    case devopt_EMCchannel_Toggle:
        if (isTrue(vData))
            setEMCChannelNRVD(channrvd_Toggle);
        return;
    case devopt_RepeatCount: {
        qint16 count = kx::toInteger(Data);
        return setRepeatCount(count);
    }
    case devopt_RepeatReturnValue: {
        auto mode = enumDeviceOptionsRepeat(kx::toLong(Data));
        return setRepeatReturnMode(mode);
    }
    case devopt_FeedbackMeter:
        setFeedbackMeterId(UtiLib::XToCInvariant(Data));
        return RefreshFeedbackMeterList();
    case devopt_FeedbackTolerance:
        return setFeedBackTolerance(UtiLib::XValEng(UtiLib::XToCInvariant(Data)));
    case devopt_FeedbackToleranceMode:
        return setFeedBackTolerancePercent(Data);
    case devopt_FeedbackStartAttenuation:
        return setFeedbackStartAttenuation(float(kx::toNumber(Data)));
    default:
        // 16 (the factor is set through its properties) and indexes outside the table.
        return;
    }
}

QVariant clsDevice::GetOptionCount() const { return qint32(_devopt_Count); }

QVariant clsDevice::GetOption(enumDeviceOptions OptionIndex) {
    switch (OptionIndex) {
    case devopt_InitFetch: return m_initFetchMode;
    case devopt_Autorange: return m_autoRangeMode;
    case devopt_SuppressLog: return m_suppressLog;
    case devopt_AutoReadOut: return m_autoReadOutEnabled;
    case devopt_ExtCallback: return m_externalCallBackEnabled;
    case devopt_WaitForKey: return m_waitForKey;
    case devopt_EnableOutOfRangeMessage: return m_enableOutOfRangeMessage;
    case devopt_SingleOutOfRangeMessage: return m_singleOutOfRangeMessage;
    case devopt_EMCchannel_A_Forward: return qint16(EMCChannelNRVD() == channrvd_A_Forward ? 1 : 0);
    case devopt_EMCchannel_B_Reverse: return qint16(EMCChannelNRVD() == channrvd_B_Reverse ? 1 : 0);
    case devopt_EMCchannel_Toggle: return qint16(EMCChannelNRVD() == channrvd_Toggle ? 1 : 0);
    case devopt_RepeatCount: return RepeatCount();
    case devopt_RepeatReturnValue: return int(m_repeatReturnMode);
    case devopt_FeedbackMeter: return m_feedbackMeterId;
    case devopt_FeedbackTolerance: return m_feedbackTolerance;
    case devopt_FeedbackStartAttenuation: return m_feedbackStartAttenuation;
    default: return QVariant();
    }
}

QVariant clsDevice::GetOptionList(enumDeviceOptions OptionIndex) {
    // Options 14 to 17 have no list entry.
    const int first = OptionIndex < 0 ? 0 : OptionIndex;
    const int last = OptionIndex < 0 ? _devopt_Count - 1 - 4 : OptionIndex;
    QString list;
    for (int i = first; i <= last; ++i) {
        QObject *item = Form() ? kx::ctrlArrayElement(Form(), QStringLiteral("mnuOptions"), i) : nullptr;
        if (!item)
            continue;
        if (OptionIndex == devopt_ListEnabledOnly && !kx::getCtrlProperty(item, QStringLiteral("Enabled")).toBool())
            continue;
        // An entry keeps to its line: a line break in a caption (a meter id's) is written as a blank.
        QString caption = kx::getCtrlProperty(item, QStringLiteral("Caption")).toString();
        caption.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        list += QString::number(i) + ':' + caption + ','
            + boolText(kx::getCtrlProperty(item, QStringLiteral("Checked")).toBool());
        if (i == devopt_RepeatCount)
            list += ',' + QString::number(m_repeatCount);
        else if (i == devopt_RepeatReturnValue)
            list += ',' + QString::number(int(m_repeatReturnMode));
        else if (i == devopt_FeedbackMeter && needsEscapes(m_feedbackMeterId))
            list += ',' + kEscapedIdMark + ',' + escaped(m_feedbackMeterId);
        else if (i == devopt_FeedbackMeter)
            list += ',' + m_feedbackMeterId;
        if (i < last)
            list += QStringLiteral("\r\n");
    }
    return list;
}

// A line is "<index>:<caption>,<flag>" or, for 11 to 13, "<index>:<caption>,<flag>,<data>";
// a meter id with escapes is "13:<caption>,<flag>,#ID#,<escaped id>". Flag and
// data are the last fields, so a caption with a comma ("Toggle channels A,B",
// a meter id's) reads back as it was written.
void clsDevice::SetOptionList(const QString &OptionList) {
    const Running running(*this);
    const QStringList lines = OptionList.split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        if (line.isEmpty())
            return;
        const auto index = enumDeviceOptions(kx::toLong(UtiLib::TextParser(line, QStringLiteral(":"), 1)));
        const QStringList fields = line.split(QLatin1Char(','));
        const bool escapedId = index == devopt_FeedbackMeter && fields.size() >= 4
            && UtiLib::TrimBlanks(fields.at(fields.size() - 2)) == kEscapedIdMark;
        const bool withData = index >= devopt_RepeatCount && index <= devopt_FeedbackMeter && fields.size() >= 3;
        const QString flag = UtiLib::TrimBlanks(fields.value(fields.size() - (escapedId ? 3 : withData ? 2 : 1)));
        QString data = withData ? UtiLib::TrimBlanks(fields.last()) : QString();
        if (escapedId)
            data = unescaped(data);
        // A flag that is no Boolean text stops the list here.
        const bool value = kx::toBoolean(flag);
        // A repeat count never set is listed as 0: a device whose count was
        // never set keeps it so, and lists it as it was listed.
        if (index == devopt_RepeatCount && m_repeatCount == 0 && data == QLatin1String("0"))
            continue;
        SetOption(index, value, data);
    }
}
