#pragma once

#include <QWidget>

// The idle picture of the player view: the logo, the application's name and version on black.
class WLogo : public QWidget {
    Q_OBJECT
public:
    explicit WLogo(QWidget* parent = nullptr);
};
