#include "playback/AudioChoice.h"

#include "app/Configs.h"

namespace {

QAudioDeviceInfo ChooseDevice() {
    const QString wanted = CONFS->AudioDevice();
    QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        if (d.realm() == QLatin1String("default") && d.deviceName() == wanted) device = d;
    return device;
}

void ApplySampleType(QAudioFormat& format, const QString& type) {
    if (type == QLatin1String("Int16")) {
        format.setSampleType(QAudioFormat::SignedInt);
        format.setSampleSize(16);
    } else if (type == QLatin1String("Int32")) {
        format.setSampleType(QAudioFormat::SignedInt);
        format.setSampleSize(32);
    } else if (type == QLatin1String("Float")) {
        format.setSampleType(QAudioFormat::Float);
    } else if (type == QLatin1String("UInt8")) {
        format.setSampleType(QAudioFormat::UnSignedInt);
    }
}

} // namespace

QString NormaliseSample(QAudioFormat& format) {
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        if (format.sampleSize() == 32) return QStringLiteral("s32");
        format.setSampleSize(16);
        return QStringLiteral("s16");
    case QAudioFormat::UnSignedInt:
        format.setSampleSize(8);
        return QStringLiteral("u8");
    case QAudioFormat::Float:
        format.setSampleSize(32);
        return QStringLiteral("flt");
    default:
        format.setSampleType(QAudioFormat::SignedInt);
        format.setSampleSize(16);
        return QStringLiteral("s16");
    }
}

AudioChoice ChooseAudio(int channels) {
    AudioChoice c;
    c.device = ChooseDevice();
    c.format = c.device.preferredFormat();
    c.format.setCodec(QStringLiteral("audio/pcm"));
    c.format.setChannelCount(CONFS->amono != 0 ? 1 : channels);
    if (CONFS->arate != 0) c.format.setSampleRate(CONFS->arate);
    ApplySampleType(c.format, CONFS->SampleType());
    c.sampleFormat = NormaliseSample(c.format);
    return c;
}
