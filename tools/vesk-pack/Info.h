#pragma once

#include <QString>

// Prints what the reader finds in a container: header, counts, duration, keyframes and the first
// and last table entries. Returns the process exit code.
int PrintInfo(const QString& path);
