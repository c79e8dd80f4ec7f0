#include "widgets/WDialog.h"

#include "base/Configs.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

WDialog::WDialog(QWidget* parent)
    : QDialog(parent), layout(new QVBoxLayout(this)), head(new QLabel(this)), body(new QWidget(this)),
      btns(new QFrame(this)) {
    setModal(true);
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMinimumSize(330, 100);
    // The window it is asked over reads left to right whatever the language (the side panel and the
    // pages mirror on their own): a question reads, and its buttons follow, in the interface's
    // direction.
    setLayoutDirection(CONFS && !CONFS->ltr ? Qt::RightToLeft : Qt::LeftToRight);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    head->setObjectName(QStringLiteral("head"));
    head->hide();
    btns->setObjectName(QStringLiteral("btns"));
    auto* row = new QHBoxLayout(btns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    layout->addWidget(head);
    layout->addWidget(body);
    layout->addWidget(btns);
    Centre();
}

void WDialog::Centre() {
    if (!parentWidget())
        return;
    QWidget* window = parentWidget()->window();
    const QPoint target = window->mapToGlobal(window->rect().center());
    // Both centres are in screen coordinates, so their difference is the distance to move: with
    // the window's centre at (800, 500) and the dialog's at (700, 450), it moves by (100, 50).
    const QPoint mine = mapToGlobal(rect().center());
    move(pos() + (target - mine));
}

void WDialog::showEvent(QShowEvent* e) {
    // The size is only known once the layout has run; centre again for it.
    QDialog::showEvent(e);
    // Later shows skip this, so they leave the dialog where the user dragged it.
    if (!centred) {
        centred = true;
        Centre();
    }
}

QPushButton* WDialog::AddButton(const QString& text) {
    auto* button = new QPushButton(text, btns);
    btns->layout()->addWidget(button);
    return button;
}

WDialog* WDialog::Button(const QString& text, const std::function<void()>& action) {
    QPushButton* button = AddButton(text);
    connect(button, &QPushButton::clicked, this, [this, action] {
        // This only queues the deletion, so the dialog still exists for close() and is already
        // closed when the action starts.
        deleteLater();
        close();
        if (action)
            action();
    });
    return this;
}

// Pointers taken from Body() earlier are dangling after this call, and `widget` must not be the
// current body.
void WDialog::SetBody(QWidget* widget) {
    widget->setParent(this);
    // The layout hands back the old body's item; it is ours to delete.
    delete layout->replaceWidget(body, widget);
    delete body;
    body = widget;
}

WDialog* WDialog::Message(const QString& text, bool open) {
    auto* label = new QLabel(QStringLiteral("<div>") + text + QStringLiteral("</div>"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    label->setStyleSheet(QStringLiteral("font-size: 14px; margin: 0; padding: 20px; line-height: 2.5"));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    label->setMinimumHeight(80);
    SetBody(label);
    if (open)
        QDialog::open();
    // A label that has not been laid out yet has no real height: ask it for the width it will get.
    const int height = isVisible() ? label->height()
                                   : qMax(label->minimumHeight(),
                                          label->heightForWidth(qMax(minimumWidth(), sizeHint().width())));
    // For a dialog not yet visible, a text that needs 60 pixels is raised to the label's minimum
    // of 80, giving a height of 120.
    setFixedHeight(height + 40);
    Centre();
    return this;
}

void WDialog::ShowAside() {
    aside = true;
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_ShowWithoutActivating);
    for (QPushButton* button : btns->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    show();
}

void WDialog::keyPressEvent(QKeyEvent* e) {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!aside || !owner) {
        QDialog::keyPressEvent(e);
        return;
    }
    // Where the key would have gone had the notice not shown; unused, it goes on up from there.
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), e->count());
    QCoreApplication::sendEvent(owner->focusWidget() ? owner->focusWidget() : owner, &copy);
}

bool WDialog::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // Pressing another button during a drag ends it, as does releasing any button.
        dragging = m->button() == Qt::LeftButton;
        if (dragging) {
            lastX = qRound(m->screenPos().x());
            lastY = qRound(m->screenPos().y());
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        dragging = false;
        break;
    case QEvent::MouseMove:
        if (dragging) {
            auto* m = static_cast<QMouseEvent*>(e);
            // Screen positions are used because local ones shift with the dialog as it moves.
            const int x = qRound(m->screenPos().x());
            const int y = qRound(m->screenPos().y());
            move(pos() + QPoint(x - lastX, y - lastY));
            lastX = x;
            lastY = y;
        }
        break;
    default:
        break;
    }
    return QDialog::event(e);
}
