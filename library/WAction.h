#pragma once

#include <QWidgetAction>

class QLabel;

// A menu entry drawn as a label, so entries take the side panel's fonts and right-to-left text
// like every other label.
class WAction : public QWidgetAction {
    Q_OBJECT
public:
    WAction(const QString& text, QObject* parent);

    QLabel* Label() const { return label; }

private:
    QLabel* label; // owned by the action as its default widget
};
