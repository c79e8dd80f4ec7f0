#include "playback/AudioChoice.h"

#include <memory>
#include <mutex>

#include <QAudioSystemPlugin>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include "base/Configs.h"
#include "platform/OutputDevices.h"
#include "platform/PulseSinks.h"
#include "platform/PulseStream.h"

namespace {

// The realm whose devices the setting names, as the settings page lists them.
const QString Realm = QLatin1String(OutputRealm);

// Listing every output device costs a tenth of a second and more: ALSA probes each of its plugins,
// and on a PulseAudio system each probe connects to the server. Only the default realm's names
// matter, and its own plugin lists them in no time; the full listing is needed only to turn a
// matching name into a device, once per name.
struct Lookup {
    std::mutex lock;
    bool pluginSearched = false;                    // guarded by lock
    QAudioSystemFactoryInterface* plugin = nullptr; // guarded by lock; Qt's plugin instance, never unloaded
    bool known = false;                             // guarded by lock: wanted/device hold a finished lookup
    QString wanted;                                 // guarded by lock: the setting the lookup was made for
    QAudioDeviceInfo device;                        // guarded by lock: what it matched (null: nothing)
};

// Never destroyed: a device description outliving the application would be freed after Qt's plugins.
Lookup& Cache() {
    static Lookup* lookup = new Lookup;
    return *lookup;
}

// The loaded instance of the plugin serving the default realm; Qt's own loader shares it.
QAudioSystemFactoryInterface* RealmPlugin() {
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QDir dir(path + QStringLiteral("/audio"));
        for (const QString& name : dir.entryList(QDir::Files)) {
            QPluginLoader loader(dir.filePath(name));
            const QJsonObject meta = loader.metaData();
            if (meta.value(QStringLiteral("IID")).toString() !=
                QLatin1String(QAudioSystemFactoryInterface_iid))
                continue;
            const QJsonArray keys =
                meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            if (!keys.contains(Realm))
                continue;
            if (auto* plugin = qobject_cast<QAudioSystemFactoryInterface*>(loader.instance()))
                return plugin;
        }
    }
    return nullptr;
}

bool RealmHas(QAudioSystemFactoryInterface* plugin, const QString& wanted) {
    for (const QByteArray& handle : plugin->availableDevices(QAudio::AudioOutput)) {
        const std::unique_ptr<QAbstractAudioDeviceInfo> info(
            plugin->createDeviceInfo(handle, QAudio::AudioOutput));
        if (info && info->deviceName() == wanted)
            return true;
    }
    return false;
}

// The last device of the default realm with that name, or a null device.
QAudioDeviceInfo Search(const QString& wanted) {
    QAudioDeviceInfo found;
    for (const QAudioDeviceInfo& d : QAudioDeviceInfo::availableDevices(QAudio::AudioOutput))
        if (d.realm() == Realm && d.deviceName() == wanted)
            found = d;
    return found;
}

QAudioDeviceInfo ChooseDevice() {
    const QString wanted = CONFS->AudioDevice();
    const QAudioDeviceInfo fallback = QAudioDeviceInfo::defaultOutputDevice();
    Lookup& c = Cache();
    std::lock_guard<std::mutex> l(c.lock);
    if (!c.pluginSearched) {
        c.plugin = RealmPlugin();
        c.pluginSearched = true;
    }
    // With the realm's plugin at hand the name is checked on every run, so a device that came or
    // went since is seen; without it a lookup holds until the setting changes or a device fails.
    if (c.plugin && !RealmHas(c.plugin, wanted))
        return fallback;
    if (fallback.realm() == Realm && fallback.deviceName() == wanted)
        return fallback;
    if (!c.known || c.wanted != wanted) {
        c.device = Search(wanted);
        c.wanted = wanted;
        c.known = true;
    }
    return c.device.isNull() ? fallback : c.device;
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

void ForgetAudioDevice() {
    Lookup& c = Cache();
    std::lock_guard<std::mutex> l(c.lock);
    c.known = false;
    c.device = QAudioDeviceInfo();
}

QString NormaliseSample(QAudioFormat& format) {
    switch (format.sampleType()) {
    case QAudioFormat::SignedInt:
        if (format.sampleSize() == 32)
            return QStringLiteral("s32");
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

namespace {

// The server's sink named by the settings, else its default; false when no server answers.
bool ChooseSink(AudioChoice& c) {
#ifdef Q_OS_LINUX
    const std::optional<PulseSinks> server = ListPulseSinks();
    if (!server)
        return false;
    c.own = true;
    if (const PulseSink* sink = server->Find(CONFS->AudioDevice())) {
        c.sink = sink->name;
        c.format = sink->format;
    } else {
        // No sink at all: the stream names none and fails to open, which is reported as usual.
        c.format.setSampleRate(48000);
        c.format.setChannelCount(2);
    }
    return true;
#else
    Q_UNUSED(c)
    return false;
#endif
}

void BuildFormat(AudioChoice& c, int channels) {
    c.format.setCodec(QStringLiteral("audio/pcm"));
    c.format.setChannelCount(CONFS->amono != 0 ? 1 : channels);
    if (CONFS->arate != 0)
        c.format.setSampleRate(CONFS->arate);
    ApplySampleType(c.format, CONFS->SampleType());
    c.sampleFormat = NormaliseSample(c.format);
}

} // namespace

AudioChoice ChooseAudio(int channels) {
    AudioChoice c;
    if (ChooseSink(c)) {
        BuildFormat(c, channels);
        if (PulseStream::Supports(c.format))
            return c;
        c = AudioChoice();
    }
    c.device = ChooseDevice();
    c.format = c.device.preferredFormat();
    BuildFormat(c, channels);
    return c;
}
