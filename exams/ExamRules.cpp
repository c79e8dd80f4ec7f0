/*
 * Computes an exam's score and pass, packs an attempt into bytes and formats a wait, all from the
 * arguments alone.
 */
#include "exams/ExamRules.h"

#include <algorithm>

namespace exam_rules {

namespace {

constexpr qint64 SecondsPerMinute = 60;
constexpr qint64 SecondsPerHour = 3600;
constexpr qint64 SecondsPerDay = 86400;

char Byte(int value) {
    return static_cast<char>(std::min(value, MaxByte));
}

} // namespace

int Percent(int correct, int count) {
    // Adding half the divisor rounds halves up in integers: 1 of 8 is (200 + 8) / 16 = 13.
    return count > 0 ? (correct * 200 + count) / (2 * count) : 0;
}

bool Passes(int correct, int count, int mark) {
    return Percent(correct, count) >= mark;
}

QByteArray Record(const QByteArray& exam, int correct, const QVector<Answer>& answers) {
    QByteArray data = exam.left(IdBytes);
    data.append(Byte(correct));
    for (const Answer& a : answers) {
        // A negative index means no option was chosen; the question leaves no bytes in the record.
        if (a.chosen < 0)
            continue;
        data.append(a.question.left(IdBytes));
        data.append(Byte(a.chosen));
    }
    return data;
}

QString WaitText(qint64 s) {
    QString text;
    if (s >= SecondsPerDay)
        text += QStringLiteral("%1d/").arg(s / SecondsPerDay);
    // Tests the whole wait, not the remainder, so 86401 s still writes its zero hours.
    if (s >= SecondsPerHour)
        text += QStringLiteral("%1:").arg(s % SecondsPerDay / SecondsPerHour);
    if (s >= SecondsPerMinute)
        text += QStringLiteral("%1:").arg(s % SecondsPerHour / SecondsPerMinute);
    return text + QString::number(s % SecondsPerMinute);
}

} // namespace exam_rules
