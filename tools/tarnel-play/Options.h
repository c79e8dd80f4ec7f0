#pragma once

#include <QString>

struct Options {
    QString file;
    double rate = 1.0;
    double volume = 1.0;
    int start = 0;     // start position in seconds
    int seekAt = -1;   // wall-clock milliseconds after the start at which to seek
    int seekTo = 0;    // seconds
    int seekFlags = 0; // 0 nearest keyframe, 1 backward, 16 forward
    int pauseAt = -1;  // wall-clock milliseconds after the start at which to pause
    int resumeAt = -1; // ... and to resume
    int stopAt = -1;   // wall-clock milliseconds after the start at which to stop
    bool gpu = false;  // planar YUV frames for an OpenGL renderer instead of scaled RGB
    int width = 960;   // target size in the painter path
    int height = 540;
    int quality = 1;
    bool nullAudio = false;
    bool frames = false; // one line per painted frame
    QString device;      // output device name ("" keeps the setting's default)
    int amp = 0;
    int arate = 0;
    int mono = 0;
    QString sample = QStringLiteral("Auto");

    // Progressive play from the delivery network (the edition of TARNEL_EDITION says how to reach
    // it): the medium `mid` of course `cid` in library entry `lid`, fetched into `folder` while it
    // plays. Empty `mid`: play `file` as it is.
    QString lid, cid, mid;
    int mask = 1;     // the file's server set
    int declared = 0; // the file's declared size in bytes
    QString folder;   // the course folder ("" makes a temporary one)
    int pcache = 0;   // MiB awaited beyond the reader when it waits (0 keeps the setting)
    bool Remote() const { return !mid.isEmpty(); }

    // The window's download queue fetching another file meanwhile: LID/CID/MID, its size and the
    // course folder it goes to. Empty: no queue.
    QString queue;
    int queueSize = 0;
    QString queueFolder;
    bool pulse = false; // measure the longest stall of the event loop's thread
};

// Parses the command line; prints usage and returns false on a bad one.
bool ParseOptions(const QStringList& args, Options& out);
