/*
 * Runs the exam page: shows one exam at a time, opens it when no retake wait is left, times it,
 * scores it and hands the result to the host. Show builds the widgets for an exam, and CheckWait
 * then picks the start button or the countdown. A click on start passes through Request, which
 * asks the service first for an online exam not yet passed, to Begin; the end button or the last
 * tick leads to Finish. The wait lives in the metas table and so outlasts the page, while `serial`
 * tells a current answer of the service from a late one.
 */
#include "exams/MExam.h"

#include "base/Atomically.h"
#include "base/Bidi.h"
#include "base/Configs.h"
#include "exams/BLoad.h"
#include "exams/ExamHost.h"
#include "exams/ExamRules.h"
#include "exams/WQuestion.h"
#include "widgets/RichText.h"

#include <QDateTime>
#include <QJsonObject>
#include <QLabel>
#include <QScroller>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// Both timers take one second off per tick, so this must stay at one second or exams and waits
// would run fast or slow.
constexpr int TickMs = 1000;
// The exam's time and wait are in minutes; the clock, the stored base and both countdowns are in
// seconds.
constexpr int SecondsPerMinute = 60;
constexpr qint64 SecondsPerHour = 3600;
constexpr int MinutesPerHour = 60;
constexpr int MinutesPerDay = 1440;
// The metas keys of an exam: the time base of its wait, and the moment that base was stored.
constexpr int BaseKey = 0;
constexpr int StoredAtKey = 1;

// The result's colours: reached, missed.
const char PassedColour[] = "#098";
const char FailedColour[] = "#B05";

// The # selectors match object names, such as head, feature, result and error set below; a renamed
// object loses its style.
const char Style[] =
    "QLabel {color: #333; font-size: 15px;}QRadioButton {color: #555; font-size: 13px;}"
    "QRadioButton::indicator::unchecked {border: 2px solid #AAA}QRadioButton::indicator::checked {border: "
    "2px "
    "solid #AAA}QGroupBox {border: 0}BLoad {background: #409; border-radius: 5px}BLoad QLabel {color: #FFF; "
    "font-weight: bold}#question {border-top: 1px dotted #666}#image {border: 1px solid #999}#feature "
    "{color: "
    "#555; font-weight: bold; padding-top: 10px; font-size: 14px;}#result {font-size: 14px; font-weight: "
    "bold}#error {color: #B05; font-size: 14px; font-weight: bold}#head {background: #EEE; border-radius: "
    "3px}";

// Made hidden: the messages share the page's box and each is shown only when its case arises.
QLabel* Label(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The icon, a space, then the condition.
QString Span(const char* tag, ushort icon, const QString& text) {
    // `tag` must open a span, since the closing tag is added here; `text` goes in as markup,
    // unescaped.
    return QString::fromUtf8(tag) + QChar(icon) + QLatin1Char(' ') + text + QStringLiteral("</span>");
}

// A count for Qt's plural forms, which take an int: the course's times are held to
// WExam::MaxMinutes, far inside it.
int Count(qint64 n) {
    return static_cast<int>(qBound<qint64>(0, n, WExam::MaxMinutes));
}

// "hh:mm:ss"; hours may run past 99.
QString Clock(qint64 seconds) {
    // 3725 s gives 01:02:05: 3725 / 3600 = 1, the remaining 125 s hold 2 whole minutes, and 3725 %
    // 60 = 5.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / SecondsPerHour, 2, 10, QLatin1Char('0'))
        .arg(seconds % SecondsPerHour / SecondsPerMinute, 2, 10, QLatin1Char('0'))
        .arg(seconds % SecondsPerMinute, 2, 10, QLatin1Char('0'));
}

// A failed query and a missing row look the same to the caller: `found` false and the value 0. A
// stored 0 is told apart only by `found`.
qint64 Meta(const QByteArray& id, int key, bool* found) {
    QSqlQuery q;
    q.prepare(QStringLiteral("SELECT num FROM metas WHERE id=? AND key=?"));
    q.addBindValue(id);
    q.addBindValue(key);
    *found = q.exec() && q.next();
    return *found ? q.value(0).toLongLong() : 0;
}

// REPLACE relies on a unique key over id and key to overwrite the earlier value; without one, rows
// would pile up.
void StoreMeta(const QByteArray& id, int key, qint64 value) {
    QSqlQuery q;
    q.prepare(QStringLiteral("REPLACE INTO metas (id, key, num) VALUES (?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(key);
    q.addBindValue(value);
    q.exec();
}

} // namespace

// Only what outlives a single exam is made here. The time label is a child of the scroll area
// itself, so it neither scrolls with the questions nor goes when Show replaces the content.
MExam::MExam(ExamHost* host, QWidget* parent)
    : QScrollArea(parent), host(host), clock([] { return QDateTime::currentSecsSinceEpoch(); }) {
    setObjectName(QStringLiteral("exam"));
    setStyleSheet(QStringLiteral("QScrollArea {background: #FFF}QScrollBar::handle {background: #61D}"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content takes the viewport's width, so long texts wrap; with the horizontal bar off,
    // anything wider could not be reached by a bar.
    setWidgetResizable(true);
    // The screen's own texts and buttons follow the interface; the course's texts take their own
    // direction inside it.
    setLayoutDirection(CONFS && !CONFS->ltr ? Qt::RightToLeft : Qt::LeftToRight);
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    timeLabel = new QLabel(QStringLiteral("00:00:00"), this);
    timeLabel->setObjectName(QStringLiteral("timer"));
    timeLabel->setStyleSheet(QStringLiteral(
        "background: rgba(0,0,0,0.4); color: #FFF; font-size: 15px; font-weight: bold; border-radius: 3px"));
    timeLabel->setFixedHeight(34);
    timeLabel->setContentsMargins(15, 0, 15, 0);
    timeLabel->hide();
}

bool MExam::Running() const {
    return exam && exam->running;
}

// Every moment stored or compared for a wait comes from here, in seconds since the epoch by
// default.
qint64 MExam::Now() const {
    return clock();
}

// Three cases: a running exam comes back untouched, with its answers and timer; the same exam not
// running keeps its page and any countdown but loses its answers; otherwise the page is built
// anew.
void MExam::Show(WExam* shown) {
    if (shown == exam && content && Running()) {
        show();
        return;
    }
    if (shown == exam && content) {
        for (WQuestion* q : qAsConst(list))
            q->Clear();
        show();
        return;
    }
    timeLabel->hide();
    // takeWidget hands ownership to the caller, so the old content has to be deleted here.
    if (QWidget* old = takeWidget())
        old->deleteLater(); // with its timers: nothing of the last exam ticks on
    exam = shown;
    // An answer still on its way for the previous exam no longer matches and cannot start this
    // one.
    ++serial;
    setAccessibleName(RichText::Plain(exam->name)); // a screen reader names the page by the exam
    Build();
    show();
    timeLabel->raise();
    // Build leaves both the start button and the wait message hidden; this shows one of them.
    CheckWait();
}

// Needs `exam` set. Everything made here hangs under `content`, timers included, so deleting that
// one widget clears the whole page.
void MExam::Build() {
    content = new QWidget(this);
    content->setStyleSheet(QString::fromUtf8(Style));
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(20, 20, 20, 20);
    box->setSpacing(5);
    Head(content, box);

    questions = new QWidget(content);
    auto* qbox = new QVBoxLayout(questions);
    qbox->setContentsMargins(0, 0, 0, 0);
    qbox->setSpacing(0);
    // The old pointers belong to the content Show has just given up for deletion.
    list.clear();
    for (int i = 0; i < exam->items.size(); ++i) {
        // Numbers shown to the user start at 1. An item that is not a JSON object arrives as an
        // empty one and still counts in the score.
        auto* q = new WQuestion(exam->items.at(i).toObject(), i + 1, folder, host, questions);
        qbox->addWidget(q);
        list.append(q);
    }
    // The questions stay out of sight until Begin.
    questions->hide();
    box->addWidget(questions);

    end = new BLoad(tr("End Exam"), content);
    end->hide();
    box->addWidget(end);
    start = new BLoad(tr("Start Exam"), content);
    start->hide();
    box->addWidget(start);
    box->addSpacing(5);
    serverError = Label(tr("Exam Server Error."), QStringLiteral("error"), content);
    timeOver = Label(tr("Exam Time Over."), QStringLiteral("error"), content);
    result = Label(QString(), QStringLiteral("result"), content);
    waitLabel = Label(QString(), QStringLiteral("error"), content);
    for (QLabel* l : {serverError, timeOver, result, waitLabel})
        box->addWidget(l);
    box->addStretch();

    examTimer = new QTimer(content);
    // This timer type keeps only whole-second accuracy, which suffices for a display in seconds.
    examTimer->setTimerType(Qt::VeryCoarseTimer);
    examTimer->setInterval(TickMs);
    connect(examTimer, &QTimer::timeout, this, &MExam::ExamTick);
    waitTimer = new QTimer(content);
    waitTimer->setTimerType(Qt::VeryCoarseTimer);
    waitTimer->setInterval(TickMs);
    connect(waitTimer, &QTimer::timeout, this, &MExam::WaitTick);

    connect(end, &BLoad::Clicked, this, &MExam::Finish);
    connect(start, &BLoad::Clicked, this, &MExam::Request);
    setWidget(content);
}

void MExam::Head(QWidget* parent, QLayout* box) {
    auto* head = new QWidget(parent);
    head->setObjectName(QStringLiteral("head"));
    head->setAttribute(Qt::WA_StyledBackground);
    auto* hbox = new QVBoxLayout(head);
    hbox->setContentsMargins(20, 20, 20, 20);
    hbox->setSpacing(0);
    // The title is the course's own text and reads in its own direction; the conditions are ours.
    const Qt::LayoutDirection named = bidi::Of(RichText::Plain(exam->name), layoutDirection());
    title =
        new QLabel(RichText::Contained(QStringLiteral("<div dir='%1' style='font-size: 18px; font-weight: "
                                                      "bold; text-align: center'>")
                                               .arg(bidi::Attribute(named)) +
                                           bidi::Mark(named),
                                       exam->name, QStringLiteral("</div>"), folder),
                   head);
    title->setWordWrap(true);
    hbox->addWidget(title);
    // The label is made only when there are conditions to show; without this the pointer would
    // still name the previous exam's label.
    feature = nullptr;
    const QString spans = Conditions(exam);
    if (!spans.isEmpty()) {
        feature =
            new QLabel(QStringLiteral("<div style='white-space: pre-wrap; line-height: 1.3; text-align: "
                                      "center'>") +
                           bidi::Mark(layoutDirection()) + spans + QStringLiteral("</div>"),
                       head);
        feature->setObjectName(QStringLiteral("feature"));
        feature->setWordWrap(true);
        hbox->addWidget(feature);
    }
    box->addWidget(head);
}

// A mark, time or wait of 0 means there is no such condition, and it is left out. The icons are
// private-use characters, which need a font that draws them.
QString MExam::Conditions(const WExam* e) {
    QStringList spans;
    if (e->passed)
        spans << Span("<span style='white-space: nowrap; color: #098;'>", 0xE004, tr("Exam Is Passed"));
    if (e->preq)
        spans << Span("<span style='white-space: nowrap; color: #B05;'>", 0xE001, tr("Exam Is Prerequisite"));
    if (e->mark != 0)
        spans << Span("<span style='white-space: nowrap'>", 0xE002, tr("Exam Pass Mark %1").arg(e->mark));
    if (e->time != 0)
        spans << Span("<span style='white-space: nowrap'>", 0xE000,
                      tr("Exam Length %n", nullptr, Count(e->time)));
    if (e->wait != 0)
        spans << Span("<span style='white-space: nowrap'>", 0xE003,
                      tr("Exam Retake %1").arg(WaitLength(e->wait)));
    // The run of spaces survives through the pre-wrap style in Head, and as each span is nowrap,
    // lines break only between conditions.
    return spans.join(QStringLiteral("     "));
}

// Up to an hour in minutes, up to a day in hours, beyond in days, each rounded to the nearest.
QString MExam::WaitLength(qint64 minutes) {
    // 60 still reads as 60 minutes, 61 as 1 hour, 90 as 2 hours, 1440 as 24 hours, 1441 as 1 day.
    if (minutes < MinutesPerHour + 1)
        return tr("Exam Minutes %n", nullptr, Count(minutes));
    if (minutes <= MinutesPerDay)
        return tr("Exam Hours %n", nullptr, Count(qRound64(minutes / double(MinutesPerHour))));
    return tr("Exam Days %n", nullptr, Count(qRound64(minutes / double(MinutesPerDay))));
}

// A wait stored earlier goes on from where the clock says it is; a clock set back since then does
// not stretch it past the length it had when it was stored.
void MExam::CheckWait() {
    // The wait ends at base + full. With a wait of 10 minutes and a base stored at 1000, 400 s are
    // left at 1200. If the clock is set back to 500, the sum gives 1100, which the stored moment
    // cuts to 600. A row whose wait is over may stay: it gives nothing left, and the start button
    // shows.
    bool found = false;
    const qint64 base = Meta(exam->id, BaseKey, &found);
    const qint64 full = exam->wait * SecondsPerMinute;
    qint64 left = found ? full - Now() + base : 0;
    if (left > 0) {
        bool known = false;
        const qint64 storedAt = Meta(exam->id, StoredAtKey, &known);
        const qint64 length = known ? base + full - storedAt : full;
        left = std::min(left, std::max<qint64>(length, 0));
    }
    if (left > 0) {
        start->hide();
        waitLabel->show();
        Countdown(left);
    } else {
        start->show();
    }
}

// Disowns a check still under way: its answer can then store a wait but not begin the exam. The
// button is freed here because Checked, which would do it, will not be called.
void MExam::Leave() {
    ++serial;
    if (start)
        start->SetBusy(false);
}

void MExam::Request() {
    // An exam already passed, or one that is not online, needs no word from the service.
    if (exam->passed || !exam->online) {
        Begin();
        return;
    }
    // Clicks do nothing while the answer is awaited, so one visit has one check in flight.
    start->SetBusy(true);
    serverError->hide();
    // The id and the wait are copied along with the serial, since `exam` may be another one when
    // the answer comes; the guarded pointer covers the page itself being destroyed.
    const int asked = serial;
    const QByteArray id = exam->id;
    const qint64 minutes = exam->wait;
    QPointer<MExam> self(this);
    host->ExamCheck(id, [self, asked, id, minutes](int error, qint64 wait) {
        if (!self)
            return;
        if (self->serial == asked && self->exam)
            self->Checked(error, wait);
        else
            self->CheckedLate(id, minutes, error, wait);
    });
}

// For an answer that comes after the user has moved on: it touches no widget and keeps only the
// wait, which CheckWait finds when that exam's page is next built. Errors and permission to start
// are dropped.
void MExam::CheckedLate(const QByteArray& id, qint64 minutes, int error, qint64 wait) {
    if (error == 0 && wait > 0)
        StoreBase(id, Now() + std::min(wait, MaxServerWait) - minutes * SecondsPerMinute);
}

void MExam::Checked(int error, qint64 wait) {
    start->SetBusy(false);
    if (error != 0) {
        serverError->show();
        return;
    }
    if (wait > 0) {
        wait = std::min(wait, MaxServerWait);
        // The base is set back so that base + full wait falls when the service's wait ends. With
        // 90 s to wait, an exam wait of 10 minutes and the clock at 1000, it is 490, and 490 + 600
        // - 1000 gives 90 again.
        StoreBase(Now() + wait - exam->wait * SecondsPerMinute);
        start->hide();
        waitLabel->show();
        Countdown(wait);
        return;
    }
    Begin();
}

void MExam::StoreBase(qint64 base) {
    StoreBase(exam->id, base);
}

void MExam::StoreBase(const QByteArray& id, qint64 base) {
    // The base is judged by when it was stored: the two go together or not at all.
    Atomically([&] {
        StoreMeta(id, BaseKey, base);
        StoreMeta(id, StoredAtKey, Now());
    });
}

void MExam::Begin() {
    // Answers of an earlier attempt would otherwise count in this one.
    for (WQuestion* q : qAsConst(list))
        q->Clear();
    exam->running = true;
    // Takes off the colour Finish puts on the answers after a pass, which would give them away
    // during a retake.
    questions->setStyleSheet(QString());
    questions->show();
    result->hide();
    timeOver->hide();
    end->show();
    start->hide();
    remaining = exam->time * SecondsPerMinute;
    // A time of 0 means no limit: no clock shows and the timer never starts.
    if (exam->time != 0) {
        timeLabel->setText(Clock(remaining));
        timeLabel->adjustSize();
        timeLabel->show();
        timeLabel->raise();
        examTimer->start();
    }
}

// The tick after the one that showed 00:00:00 ends the exam.
void MExam::ExamTick() {
    if (!Running() || exam->time == 0)
        return;
    // Begin has already shown the full time and the first tick shows it again, so a one-minute
    // exam reaches 00:00:00 on tick 61 and ends on tick 62.
    if (remaining < 0) {
        timeOver->show();
        // Takes the same path as a click on the end button, but not through Press, so a busy flag
        // could not hold it back.
        emit end->Clicked();
        return;
    }
    timeLabel->setText(Clock(remaining--));
    timeLabel->adjustSize();
}

void MExam::Finish() {
    // Lets a second end signal pass without effect, so an attempt is scored and reported once.
    if (!Running())
        return;
    exam->running = false;
    examTimer->stop();
    timeLabel->hide();
    questions->hide();
    result->show();
    end->hide();

    int correct = 0;
    // Option 0 is the correct one, so each comparison adds 1 or 0.
    for (const WQuestion* q : qAsConst(list))
        correct += q->Chosen() == 0;
    const int count = static_cast<int>(list.size());
    const bool passedNow = exam_rules::Passes(correct, count, exam->mark);
    result->setText(
        QStringLiteral("<div style='color:%1'>").arg(QLatin1String(passedNow ? PassedColour : FailedColour)) +
        (passedNow ? tr("Exam Passed %1 %2.") : tr("Exam Failed %1 %2.")).arg(correct).arg(count) +
        QStringLiteral("</div>"));
    // After a pass the questions come back with their answers coloured, and the start button stays
    // hidden. A failure starts the wait only if the exam was never passed and has one; otherwise a
    // retake is offered at once.
    if (passedNow) {
        questions->setStyleSheet(QStringLiteral("#answer {color: #098}"));
        questions->show();
    } else if (!exam->passed && exam->wait != 0) {
        // Here the base is simply now, so the full wait lies ahead.
        StoreBase(Now());
        start->hide();
        waitLabel->show();
        Countdown(exam->wait * SecondsPerMinute);
    } else {
        start->show();
    }
    // Only the first pass is reported, and a failure only of an online exam.
    if (!exam->passed && (passedNow || exam->online)) {
        // Reached only while the flag is false, so a failure leaves it false and a pass is never
        // taken back.
        exam->passed = passedNow;
        host->ExamResult(ResultData(correct), passedNow ? QString::fromLatin1(exam->id.toHex()) : QString());
    }
}

// Has one entry for each question in page order; it must run before the answers are cleared.
QByteArray MExam::ResultData(int correct) const {
    QVector<exam_rules::Answer> answers;
    for (const WQuestion* q : qAsConst(list))
        answers.append({q->id, q->Chosen()});
    return exam_rules::Record(exam->id, correct, answers);
}

// The text shows at once; each tick shows the seconds left and counts one down, so "Start Exam"
// returns a whole `seconds` later.
void MExam::Countdown(qint64 seconds) {
    waitLeft = seconds;
    waitLabel->setText(WaitMessage(waitLeft));
    waitTimer->start();
}

void MExam::WaitTick() {
    waitLabel->setText(WaitMessage(waitLeft));
    // From 3, the ticks show 3, 2 and 1, and the third also ends the wait.
    if (waitLeft-- > 1)
        return;
    waitTimer->stop();
    // The last attempt's result and the time-over message stay up during the wait and go with it.
    result->hide();
    timeOver->hide();
    waitLabel->hide();
    start->show();
}

// The countdown's digits and colons keep their order inside a right-to-left sentence.
QString MExam::WaitMessage(qint64 seconds) {
    return tr("Exam Retake After %1").arg(bidi::Ltr(exam_rules::WaitText(seconds)));
}

void MExam::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    // Keeps the label near the bottom left of the visible area: at 34 px high, it leaves 14 px
    // below it.
    timeLabel->move(18, height() - 48);
}
