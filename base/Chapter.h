#pragma once

#include <QString>
#include <QVector>

// One chapter mark of a medium: its title and the second it starts at.
struct Chapter {
    QString title;
    int start = 0;
};
using Chapters = QVector<Chapter>;
