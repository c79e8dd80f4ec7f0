#pragma once

#include <QFrame>
#include <QIcon>

class BButton;
class QPushButton;

// The title bar drawn over the top of the player view: the application button and the window
// buttons. The main window connects the window buttons.
class WHead : public QFrame {
    Q_OBJECT
public:
    explicit WHead(QWidget* parent = nullptr);

    // Shows the pin picture for the pinned state.
    void Pinned(bool pinned);
    // The publisher's home page: the site host without its first four characters ("www.").
    static QUrl HomeUrl();

    QPushButton* App() const { return app; }
    BButton* Pin() const { return pin; }
    BButton* Min() const { return min; }
    BButton* Max() const { return max; }
    BButton* Norm() const { return norm; }
    BButton* Full() const { return full; }
    BButton* Close() const { return quit; }

private:
    QIcon pinIcon;
    QIcon pinOnIcon;
    QPushButton* app;
    BButton* pin;
    BButton* min;
    BButton* max;
    BButton* norm;
    BButton* full;
    BButton* quit;
};
