#pragma once

// What this build is and the protocol numbers it speaks, in one place.
namespace build {

constexpr char Version[] = "5.3.2.32";
constexpr int Number = 32;       // the build number: the query key v of every service request
constexpr int Platform = 2;      // the query key p
constexpr int FormatVersion = 3; // of the media files this build plays (the key f of a download)
constexpr int Envelope = 2;      // the version byte after the kind of every service request
// Bytes a fetch may write past a medium's declared size: none. The declared size is the file's
// exact length (the file is complete at it), so whatever an answer brings beyond it is not the
// file's, and a server that sends more must not fill the disk with it.
constexpr int SizeMargin = 0;

// The kind byte that starts a service request.
namespace kind {
constexpr int CourseRefresh = 11;
constexpr int ExamStart = 50;
constexpr int ReportBase = 109; // queued report n has the kind ReportBase + n
constexpr int WatchedSpans = 110;
constexpr int ExamResult = 111;
} // namespace kind

} // namespace build
