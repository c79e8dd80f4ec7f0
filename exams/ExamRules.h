#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// The exam's arithmetic, apart from the screen that shows it: the score, the pass, the record the
// service reads, and the retake wait as the countdown writes it.
namespace exam_rules {

// The bytes of an id the result record carries; the service reads no more.
constexpr int IdBytes = 12;
// One signed byte holds at most this: a larger count or option index is sent as it.
constexpr int MaxByte = 127;

// One answered question: its id and the index in its "opts" of the option chosen (0 is correct).
struct Answer {
    QByteArray question;
    int chosen;
};

// The share of `correct` in `count` questions in whole percent, halves up. Without questions there
// is nothing to answer: 0.
int Percent(int correct, int count);

// Whether the score reaches the pass mark (a mark of 0 passes everything, no questions included).
bool Passes(int correct, int count, int mark);

// The record of an attempt: the exam's id, the correct count, then each answered question's id with
// the index of its option, ids cut to `IdBytes`, numbers held to `MaxByte`.
QByteArray Record(const QByteArray& exam, int correct, const QVector<Answer>& answers);

// The wait written as the countdown shows it: "1:2:5" for 3725 s, "1d/0:0:1" for 86401 s; a unit
// shows from its first whole one on.
QString WaitText(qint64 seconds);

} // namespace exam_rules
