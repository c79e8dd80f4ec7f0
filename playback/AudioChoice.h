#pragma once

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QString>

// The output device and the sample format playback writes in, as the audio settings ask.
struct AudioChoice {
    // Played through a stream of our own on the PulseAudio sink `sink` (empty: the server's
    // default); otherwise through Qt's output on `device`.
    bool own = false;
    QString sink;
    QAudioDeviceInfo device;
    QAudioFormat format;
    QString sampleFormat; // FFmpeg's name of the format's sample type and size ("s16", "flt", ...)

    QString DeviceName() const { return own ? sink : device.deviceName(); }
};

// Picks the device named by the settings (the system default when none matches) and builds the
// format from its preferred one; `channels` is what the medium carries. Any thread. Where a
// PulseAudio server answers, its sinks are the devices and Qt's device list is never consulted.
AudioChoice ChooseAudio(int channels);

// Drops the remembered device lookup, so that the next choice looks at the system again; for a
// device that failed (any thread).
void ForgetAudioDevice();

// Brings the format's sample type and size to one FFmpeg can produce and names it.
QString NormaliseSample(QAudioFormat& format);
