#include "widgets/BButton.h"

BButton::BButton(const QString& name, const QString& tip, int iconSize, int width, int height, int padding,
                 QWidget* parent)
    : QPushButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tip);
    setFixedSize(width, height ? height : width);
    setIcon(QIcon(QStringLiteral(":/img/") + name + QStringLiteral(".svg")));
    setIconSize(QSize(iconSize, iconSize));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    if (padding)
        setStyleSheet(QStringLiteral("QPushButton {padding-bottom: ") + QString::number(padding) +
                      QStringLiteral("}"));
}
