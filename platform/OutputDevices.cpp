/*
 * Collects output names from one of two sources and never mixes them.
 */
#include "platform/OutputDevices.h"

#include <QAudioDeviceInfo>

#include "platform/PulseSinks.h"

QStringList OutputDevices() {
    QStringList names;
    if (const std::optional<PulseSinks> server = ListPulseSinks()) {
        for (const PulseSink& sink : server->sinks)
            names << sink.name;
        // A server without sinks gives an empty list; Qt's devices are not consulted then.
        return names;
    }
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        if (d.realm() == QLatin1String(OutputRealm))
            names << d.deviceName();
    return names;
}
