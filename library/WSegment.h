#pragma once

#include <QFrame>
#include <QString>

class QGraphicsOpacityEffect;
class QJsonObject;
class QLabel;
class QKeyEvent;
class QMouseEvent;
class QVBoxLayout;
class WSegHead;

// An element of the content tree that the search box filters.
class WSearch : public QFrame {
    Q_OBJECT
public:
    explicit WSearch(QWidget* parent = nullptr) : QFrame(parent) {}

    // Filters this element for `text` (lower-cased) and tells whether it stays visible.
    virtual bool Search(const QString& text) = 0;

    QString name;
    QString desc;
};

// A segment of a course: a head that folds and unfolds it, and a body with its description and
// contents. Starts folded; the body's description and the contents' rows are made when the body is
// first shown (or Build is called), so a folded segment costs little more than its head. While a
// search finds contents in it, the segment shows them unfolded, whatever its own folding; the rows
// of the others wait until it is unfolded by its head.
class WSegment : public WSearch {
    Q_OBJECT
public:
    WSegment(const QJsonObject& item, QWidget* parent);

    // Makes the description and the rows of the contents, once.
    void Build();
    bool Built() const { return built; }

    // Filters the contents; the segment stays while any of them does or its own texts match. Its
    // own texts are kept as written, so only their lower-case letters can match. A content that
    // matches unfolds the segment for as long as the search lasts; the empty text gives it back
    // its own folding. Always false.
    bool Search(const QString& text) override;
    // Folds or unfolds the segment as the user asks, search or not: from now on this is its own
    // folding, which the end of a search gives back.
    void Unfold(bool on);
    // What the body shows: unfolded by the user (or a mark), or by a search.
    bool Unfolded() const { return expanded || revealed; }

    bool expanded = false; // the segment's own folding: the user's, or a mark's
    bool revealed = false; // unfolded while a search finds contents in it
    bool marked = false;   // holds the current content
    WSegHead* head;
    QWidget* body;
    QVBoxLayout* bodyBox;
    QLabel* descLabel = nullptr; // made by Build; null while the description shows nothing

private:
    // Shows the body and the arrow as Unfolded says.
    void ShowFolding();

    bool built = false;
};

// A segment's body: builds its segment before it is first shown, unless only a search shows it.
class WSegBody : public QWidget {
public:
    WSegBody(WSegment* segment) : QWidget(segment), segment(segment) {}
    void setVisible(bool visible) override;

private:
    WSegment* segment;
};

class WSegHead : public QWidget {
public:
    WSegHead(WSegment* segment, QWidget* parent);

    // Shows the arrow of the folded (false) or unfolded (true) state.
    void Expand(bool expanded);

    bool clickable = true; // false while the segment holds the current content
    WSegment* segment;
    QLabel* nameLabel;
    QLabel* arrow;
    QGraphicsOpacityEffect* opacity; // on `arrow`

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Folds or unfolds the segment, unless it holds the current content.
    void Toggle();
};

namespace Tree {

// The description label's text when `desc` has visible text once its markup and white space are
// gone, else an empty string. `mark` (a direction mark or nothing) leads the description.
QString DescText(const QString& desc, const QString& mark);
// A label for a description text built by DescText: word wrap, safe links, pictures only from the
// data folder of the course page `parent` stands on.
QLabel* DescLabel(const QString& text, QWidget* parent);
// Where descriptions stand: at the reader's start of the line, whatever the language of the text.
Qt::Alignment DescAlignment();
// The direction mark of the interface language.
QString Mark();

} // namespace Tree
