#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;

// The idle picture of the player view: the logo, the application's name and version on black. It
// keeps to its contents rectangle (the view leaves its title bar's band out of it), and in a low
// view the logo shrinks, or goes, before the name and version would leave it.
class WLogo : public QWidget {
    Q_OBJECT
public:
    explicit WLogo(QWidget* parent = nullptr);

    // The side of the logo as drawn, 0 while there is no room for it.
    int LogoSide() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    // Fits the logo into the height left beside the name and version.
    void FitLogo();

    QIcon icon;
    QLabel* logo;
    QLabel* name;
    QLabel* version;
};
