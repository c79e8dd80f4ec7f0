/*
 * Puts a plain-text label into a menu as the action's widget.
 */
#include "library/WAction.h"

#include <QLabel>

WAction::WAction(const QString& text, QObject* parent) : QWidgetAction(parent), label(new QLabel(text)) {
    setText(text);
    label->setTextFormat(Qt::PlainText);
    setDefaultWidget(label);
}
