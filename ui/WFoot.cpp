/*
 * Builds a control bar of fixed height and keeps it in step with playback. Playing is the regular
 * update: it moves the slider unless the user is dragging it, updates the time and looks up the
 * chapter for that second. SetChapters supplies the list that Playing searches and hides the label
 * until the next update. The list is borrowed, so it must stay alive until another one is set.
 */
#include "ui/WFoot.h"

#include "ui/WGain.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/LTime.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Right-to-left mark first, so a title in Arabic script reads from the right even in an English
// interface.
QString Elided(QLabel* label, const QString& text) {
    // The style sheet's font applies only once the label is polished; measuring earlier could use
    // another font and cut the text at the wrong place.
    label->ensurePolished();
    return QFontMetrics(label->font()).elidedText(QChar(0x200F) + text, Qt::ElideRight, 300);
}

} // namespace

WFoot::WFoot(QWidget* parent) : QFrame(parent) {
    setFixedHeight(125);
    setStyleSheet(QStringLiteral("WFoot {background: QLinearGradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
                                 "rgba(0, 0, 0, 0), stop: 1 rgba(0, 0, 0, 0.8));}"));
    playIcon = QIcon(QStringLiteral(":/img/play.svg"));
    pauseIcon = QIcon(QStringLiteral(":/img/pause.svg"));

    time = new LTime(this);
    title = new QLabel(this);
    title->setTextFormat(Qt::PlainText); // names come from the course
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold"));
    chapter = new QLabel(this);
    chapter->setTextFormat(Qt::PlainText);
    chapter->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: bold"));
    chapter->hide();
    position = new WSlider(this);
    position->setRange(0, 0);
    position->setValue(0);
    // Without tracking, the slider reports the value of a drag once, on release, instead of at
    // every step.
    position->setTracking(false);
    // While this is set, Playing leaves the handle where the user holds it.
    connect(position, &QSlider::sliderPressed, this, [this] { dragging = true; });
    connect(position, &QSlider::sliderReleased, this, [this] { dragging = false; });
    position->setAccessibleName(tr("Position"));
    position->SetValueText([this](int seconds) { return time->TextAt(seconds); });
    play = new BButton(QStringLiteral("play"), tr("Play/Pause"), 20, 42, 42, 14, this);
    // Named by what a press does now, as its picture shows.
    play->setAccessibleName(tr("Play"));
    gain = new WGain(this);
    rate = new WRate(this);
    side = new BButton(QStringLiteral("side_on"), tr("Open Sidebar"), 22, 42, 42, 14, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(0);
    layout->addStretch();

    auto* info = new QHBoxLayout;
    info->setContentsMargins(10, 0, 10, 5);
    info->addWidget(time, 0, Qt::AlignBottom);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(title);
    titles->addWidget(chapter);
    info->addLayout(titles);
    layout->addLayout(info);

    layout->addWidget(position);

    auto* controls = new QHBoxLayout;
    controls->setSpacing(0);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(play);
    controls->addWidget(gain);
    controls->addStretch();
    controls->addWidget(rate);
    controls->addSpacing(5);
    controls->addWidget(side);
    layout->addLayout(controls);
}

void WFoot::Playing(int seconds) {
    if (!dragging) {
        // Blocked, so the per-second update is not taken for a seek.
        const QSignalBlocker blocker(position);
        position->setValue(seconds);
    }
    time->Playing(seconds);

    // The search relies on chapters in ascending order of start: with starts 0, 60 and 120, second
    // 75 stops at 120 and keeps the title from 60. Before the first start nothing is found and the
    // label is hidden.
    const QString* found = nullptr;
    if (chapters) {
        for (const Chapter& entry : *chapters) {
            if (entry.start > seconds)
                break;
            found = &entry.title;
        }
    }
    if (!found) {
        chapter->hide();
        current.reset();
        return;
    }
    // Compared with the full title, as the label holds the shortened one; an unchanged chapter is
    // not measured again.
    if (current && *current == *found)
        return;
    chapter->setText(Elided(chapter, *found));
    chapter->show();
    current = *found;
}

void WFoot::SetTitle(const QString& text) {
    title->setText(Elided(title, text));
}

void WFoot::SetChapters(const Chapters* list) {
    chapters = list;
    position->SetChapters(list);
    // Otherwise a new list whose chapter has the same title would make Playing return early and
    // leave the label hidden.
    current.reset();
    chapter->hide();
}

void WFoot::ShowPlaying(bool playing) {
    // Icon and name give the action, not the state: while playing, the button offers Pause.
    play->setIcon(playing ? pauseIcon : playIcon);
    play->setAccessibleName(playing ? tr("Pause") : tr("Play"));
}
