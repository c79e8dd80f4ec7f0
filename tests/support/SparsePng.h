#pragma once

#include <QByteArray>

namespace fixture {

// A black PNG of `width` x `height` pixels at one bit each, compressed a row at a time: 20,000 x
// 20,000 pixels weigh a few tens of KiB, and the picture is never held whole, here or anywhere
// before it is decoded. Empty when the compressor fails.
QByteArray BlackPng(int width, int height);

} // namespace fixture
