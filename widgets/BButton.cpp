#include "widgets/BButton.h"

#include <QKeyEvent>

BButton::BButton(const QString& name, const QString& tip, int iconSize, int width, int height, int padding,
                 QWidget* parent)
    : QPushButton(parent) {
    // Tab reaches it; a mouse click leaves the focus where it was, so the window's playback keys
    // still answer after the pointer was used.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(tip);
    setAccessibleName(tip);
    setFixedSize(width, height ? height : width);
    setIcon(QIcon(QStringLiteral(":/img/") + name + QStringLiteral(".svg")));
    setIconSize(QSize(iconSize, iconSize));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    if (padding)
        setStyleSheet(QStringLiteral("QPushButton {padding-bottom: ") + QString::number(padding) +
                      QStringLiteral("}"));
}

void BButton::keyPressEvent(QKeyEvent* e) {
    // Outside a dialog a push button leaves Enter to its parents, and the window would take it
    // for its full-screen key: a focused button acts on Enter as on Space.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QPushButton::keyPressEvent(e);
}
