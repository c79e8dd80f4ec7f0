#pragma once

#include <optional>

#include <QAudioFormat>
#include <QString>
#include <QVector>

// One output of the PulseAudio server.
struct PulseSink {
    QString name;        // what a stream names to play there (and what the settings store)
    QString description; // what a person reads
    QAudioFormat format; // the sink's own sample format, rate and channels
};

struct PulseSinks {
    QVector<PulseSink> sinks;
    QString defaultName; // the server's default sink; may name none of `sinks` for a moment

    // The sink called `name`, else the default one, else the first; nullptr when there is none.
    const PulseSink* Find(const QString& name) const;
};

// Asks the PulseAudio server for its sinks, on the calling thread, within `timeoutMs`; nothing when
// no server answers in time.
//
// Qt's own PulseAudio device list keeps a connection open for the life of the process and tears it
// down at exit without the main-loop lock, which now and then aborts the process on its way out.
// This asks, closes its connection at once, and shares nothing with any other thread.
std::optional<PulseSinks> ListPulseSinks(int timeoutMs = 2000);
