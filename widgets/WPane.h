#pragma once

#include <QWidget>

class BButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class WLoad;

// The frame of a side-panel page: a head row with a back button and a title above a scroll area
// that scrolls by dragging. Created hidden.
class WPane : public QWidget {
    Q_OBJECT
public:
    explicit WPane(QWidget* parent = nullptr);

    // Releases the current content widget later (its handlers may still be running) and puts a
    // fresh empty one into the scroll area; returns it.
    QWidget* Renew();
    // Shows the page's title and names the page by it, for whoever reads the page without seeing
    // it; `full` is the name when the title shown is shortened.
    void SetTitle(const QString& text, const QString& full = QString());

    QVBoxLayout* layout;  // the page: head frame, scroll area (and the spinner of a search page)
    QFrame* head;         // "SHead"
    QVBoxLayout* headBox; // rows of the head frame
    QWidget* row;         // the title row
    QHBoxLayout* rowBox;  // back button, title, stretch; pages append their buttons
    BButton* back;
    QLabel* title;
    QScrollArea* scroll;
    QWidget* holder;  // the scroll area's widget; holds the content alone
    QWidget* content; // inside the holder
};

// A page with a search row. Edits wait 1.5 s for the next keystroke, then filter the page; the
// spinner stands in for the page meanwhile, the page folded to no height under it.
class WSPane : public WPane {
    Q_OBJECT
public:
    explicit WSPane(QWidget* parent = nullptr);

    // Filters the page for `text`, which arrives lower-cased; an empty text shows everything.
    virtual void Search(const QString& text) = 0;
    // Empties the search text and gives the head back to the title. A pending search still runs.
    void CloseSearch();
    // The spinner stands in for the page: a search waits for its delay.
    bool Waiting() const;

    QWidget* search; // the search row, "search"
    QLineEdit* edit;
    BButton* close;
    BButton* find; // in the title row
    QTimer* timer; // the search delay
    WLoad* load;

private:
    void FoldPage(bool folded);
};
