/*
 * Implements a button from a frame, a caption and a spinner. Mouse, keyboard and AccessibleBLoad
 * go through Press, which holds back Clicked while SetBusy has the button busy.
 */
#include "exams/BLoad.h"

#include "exams/AccessibleBLoad.h"
#include "widgets/WLoad.h"

#include <QColor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

BLoad::BLoad(const QString& text, QWidget* parent) : QFrame(parent) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(4, 4, 4, 7);
    box->setSpacing(6);
    box->addStretch();
    spinner = new WLoad(this, 12, 2, 0, QColor(QStringLiteral("#FFF")));
    spinner->hide();
    box->addWidget(spinner);
    caption = new QLabel(text, this);
    box->addWidget(caption);
    box->addStretch();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Done here so that the factory is in place once the first button exists.
    AccessibleBLoad::Install();
}

void BLoad::SetBusy(bool on) {
    busy = on;
    if (on)
        spinner->Show(0);
    else
        spinner->Stop();
}

void BLoad::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // Releasing outside the frame does not press, so a click can be abandoned by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos()))
        Press();
}

void BLoad::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        Press();
    else
        QFrame::keyPressEvent(e);
}

void BLoad::Press() {
    if (!busy)
        emit Clicked();
}
