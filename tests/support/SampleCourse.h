#pragma once

#include "base/Edition.h"

#include <QByteArray>
#include <QString>

// The sample course of the simulator, copied into a test's root folder with a medium and a picture.
namespace fixture {

extern const char* const kLid;
extern const char* const kCid;
extern const char* const kMedium; // file name of a medium of the sample course

// Deterministic bytes, so a wrong offset never matches by chance.
QByteArray Bytes(int size, quint32 seed);
QByteArray MediumBytes();
QByteArray PictureBytes();

// Fills `root` with the sample course, the medium and the picture "img/cover.jpg". False on failure.
bool MakeRoot(const QString& root);

// The built-in hosts, reached through the simulator on `port`, trusting `caFile`.
Edition Through(quint16 port, const QString& caFile);

QString MediumUrl(const Edition& e, int host, qint64 bytes);

} // namespace fixture
