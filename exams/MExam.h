#pragma once

#include "library/WContent.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class BLoad;
class ExamHost;
class QLabel;
class QTimer;
class WQuestion;

// The exam screen inside the player view: the exam's head with its title and conditions, the
// questions, the start and end buttons, the result, the time limit's floating label and the
// countdown before a failed exam may be taken again. It keeps that wait in `metas`, reports results
// through its host and lists passed exams in the user record. GUI thread only.
class MExam : public QScrollArea {
    Q_OBJECT
public:
    // The longest "x-wait" the service may impose, in seconds: a larger one is taken as this long,
    // so a broken answer cannot lock an exam for good.
    static constexpr qint64 MaxServerWait = 30LL * 24 * 3600;

    MExam(ExamHost* host, QWidget* parent);

    // Shows `exam`; the same exam again only clears the chosen options, unless it runs: then it is
    // shown as it stands.
    void Show(WExam* exam);
    // The learner turned to something else: a start check still on its way starts nothing when it
    // answers (its retake wait is still kept), and the start button is free again.
    void Leave();
    // The open course's data folder, where question pictures lie.
    void SetFolder(const QString& folder) { this->folder = folder; }
    // Keeps the questions and the scroll bar out of the bands where the player view's own buttons
    // float over the screen.
    void KeepClear(const QMargins& bands) { setViewportMargins(bands); }
    // Seconds since the epoch; tests set a clock of their own.
    void SetClock(std::function<qint64()> now) { clock = std::move(now); }

    // Each second of the running exam and of the wait; tests may stop the timers and tick by hand.
    void ExamTick();
    void WaitTick();

    WExam* Current() const { return exam; }
    bool Running() const;
    QLabel* TimeLabel() const { return timeLabel; }
    QWidget* Questions() const { return questions; }
    const QList<WQuestion*>& QuestionList() const { return list; }
    BLoad* StartButton() const { return start; }
    BLoad* EndButton() const { return end; }
    QLabel* ServerError() const { return serverError; }
    QLabel* TimeOver() const { return timeOver; }
    QLabel* Result() const { return result; }
    QLabel* WaitLabel() const { return waitLabel; }
    QLabel* Title() const { return title; }
    QLabel* Feature() const { return feature; }
    QTimer* ExamTimer() const { return examTimer; }
    QTimer* WaitTimer() const { return waitTimer; }
    qint64 Remaining() const { return remaining; }
    qint64 WaitLeft() const { return waitLeft; }

    // The conditions' spans, in the head's order.
    static QString Conditions(const WExam* exam);
    // A wait of `minutes` as the conditions name it.
    static QString WaitLength(qint64 minutes);
    // The wait label's sentence with `seconds` left.
    static QString WaitMessage(qint64 seconds);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void Build();
    void Head(QWidget* content, QLayout* box);
    void CheckWait();
    void Request();
    void Checked(int error, qint64 wait);
    // A start check that answered after the learner left: only its retake wait is kept.
    void CheckedLate(const QByteArray& id, qint64 minutes, int error, qint64 wait);
    void Begin();
    void Finish();
    QByteArray ResultData(int correct) const;
    void Countdown(qint64 seconds);
    void StoreBase(qint64 base);
    void StoreBase(const QByteArray& id, qint64 base);
    qint64 Now() const;

    ExamHost* host;
    std::function<qint64()> clock;
    QString folder;
    QPointer<WExam> exam; // the exam shown; the course tree owns it, and a closed course takes it
    QLabel* timeLabel;
    // The content widget and what it holds; replaced with each exam shown.
    QPointer<QWidget> content;
    QLabel* title = nullptr;
    QLabel* feature = nullptr;
    QWidget* questions = nullptr;
    QList<WQuestion*> list;
    BLoad* end = nullptr;
    BLoad* start = nullptr;
    QLabel* serverError = nullptr;
    QLabel* timeOver = nullptr;
    QLabel* result = nullptr;
    QLabel* waitLabel = nullptr;
    QTimer* examTimer = nullptr;
    QTimer* waitTimer = nullptr;
    qint64 remaining = 0; // seconds of the time limit the next tick shows
    qint64 waitLeft = 0;  // seconds of the wait the next tick shows
    int serial = 0;       // of the exam's visit, so a start check that answers too late finds it over
};
