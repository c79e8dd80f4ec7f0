#pragma once

// The failure codes the engine and the course calls report and the error view shows. Below 600 a
// code names what failed and comes with a value (a file error, the bytes short, a status); from 600
// up a code names the decoder's step that failed and comes with FFmpeg's (negative) error number.
// Statuses a delivery server sends that are not listed here travel as their own number.
namespace failure {

enum Code : int {
    None = 0,
    UpdateAvailable = 1,
    AudioDevice = 4, // with Qt's audio error number
    ExamLocked = 5,
    ExamDamaged = 7,     // the exam's description cannot make a result the service reads
    NotCourseMedium = 8, // the medium's file is not our container: nothing else is decoded
    FileOpen = 11,       // with the file error
    FileRead = 12,       // with the file error
    FileWrite = 13,      // with the file error
    FileSpace = 14,      // with the MiB short and the drive's name
    Offline = 18,        // the course refresh got no answer; with the network error
    EngineMissing = 19,  // the playback engine's library could not be loaded
    UpdateRequired = 550,
    NoCourse = 561, // the course asked for is not in the library (shown as an unknown error)
    NoServer = 580, // no delivery server is left to ask
    DownloadNeedsUpdate = 581,
    Incomplete = 582,
    Limited = 584,
    DecoderSteps = 600, // the first of the decoder's step codes
    NoAudio = 660,      // the medium has no audio stream to pace playback
    BadSize = 661,      // the declared file size is negative (sizes are 32-bit)
};

} // namespace failure
