#include "library/WSegment.h"

#include "base/Configs.h"
#include "library/Icon.h"
#include "library/Links.h"
#include "library/Metrics.h"
#include "library/SCourse.h"
#include "library/WContent.h"
#include "widgets/RichText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace Tree {

QString DescText(const QString& desc, const QString& mark) {
    static const QRegularExpression spaces(QStringLiteral("\\s"));
    const QString visible = RichText::Plain(desc).remove(spaces);
    if (visible.isEmpty())
        return QString();
    // Past the bounds the description turns to plain text here, inside the frame; the label's
    // check then finds the whole within them.
    return QStringLiteral("<style>a {color: #FF0}</style><div style='line-height: 1.1;'>") + mark +
           RichText::Bounded(desc) + QStringLiteral("</div>");
}

QLabel* DescLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("desc"));
    label->setTextFormat(Qt::RichText);
    label->setText(RichText::Contained(text, SCourse::DataFolderOf(parent)));
    label->setWordWrap(true);
    label->setAlignment(DescAlignment());
    Links::Attach(label);
    return label;
}

// AlignAbsolute keeps right as right: without it Qt mirrors AlignRight to the left in a
// right-to-left layout. With no configuration the text stands left.
Qt::Alignment DescAlignment() {
    // A paragraph in a Latin script would otherwise keep to the left of a right-to-left page.
    return (CONFS && !CONFS->ltr ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString Mark() {
    return QString(QChar(!CONFS || CONFS->ltr ? 0x200E : 0x200F));
}

} // namespace Tree

WSegment::WSegment(const QJsonObject& item, QWidget* parent)
    : WSearch(parent), head(nullptr), body(new WSegBody(this)), bodyBox(new QVBoxLayout(body)) {
    name = item.value(QLatin1String("name")).toString();
    desc = item.value(QLatin1String("desc")).toString();
    head = new WSegHead(this, this); // shows the name, so only now

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(head);
    box->addWidget(body);
    bodyBox->setContentsMargins(0, 7, 0, 7);
    bodyBox->setSpacing(0);

    expanded = false;
    // Hidden explicitly, so showing the segment does not bring the body up with it; the body waits
    // for a setVisible of its own.
    body->hide();
    head->Expand(false);
}

namespace {

// Makes the row of `content`. Parts made inside a widget on the screen would stay hidden until
// each is shown, so a row on the screen (one a search found, say) is made hidden and shown whole.
void MakeRow(WContent* content) {
    if (content->Built())
        return;
    const bool shown = content->isVisible();
    if (shown)
        content->hide();
    content->Build();
    if (shown)
        content->show();
}

} // namespace

void WSegment::Build() {
    if (built)
        return;
    built = true;
    const QString text = Tree::DescText(desc, QString());
    if (!text.isEmpty()) {
        descLabel = Tree::DescLabel(text, body);
        descLabel->setContentsMargins(15, 0, 15, 7);
        bodyBox->insertWidget(0, descLabel);
        // A body on the screen already (a search showed it, and a mark opens it now) shows the
        // new label only when told to.
        if (body->isVisible())
            descLabel->show();
    }
    for (WContent* content : body->findChildren<WContent*>(QString(), Qt::FindDirectChildrenOnly))
        MakeRow(content);
}

void WSegBody::setVisible(bool visible) {
    // Before anything is shown or laid out, so the new rows go with the rest. A search makes the
    // rows of what it found (see WSegment::Search).
    if (visible && (segment->expanded || !segment->revealed))
        segment->Build();
    QWidget::setVisible(visible);
}

bool WSegment::Search(const QString& text) {
    bool any = false;
    for (WSearch* child : body->findChildren<WSearch*>(QString(), Qt::FindDirectChildrenOnly)) {
        const bool found = child->Search(text); // every content filters itself
        // Only the rows of what the search found; the rest wait for the segment's head.
        if (found && !built && !text.isEmpty())
            if (auto* content = qobject_cast<WContent*>(child))
                MakeRow(content);
        any = found || any;
    }
    // The empty text shows every content: that is no find.
    revealed = any && !text.isEmpty();
    ShowFolding();
    setVisible(any || text.isEmpty() || name.contains(text) || desc.contains(text));
    return false;
}

void WSegment::Unfold(bool on) {
    revealed = false;
    expanded = on;
    if (on)
        Build(); // a body a search showed already has only the rows it found
    ShowFolding();
}

// Only a change: each search comes here for every segment, and a label given its picture again
// asks for a new layout all the same.
void WSegment::ShowFolding() {
    const bool unfolded = Unfolded();
    if (body->isHidden() != unfolded)
        return;
    body->setVisible(unfolded);
    head->Expand(unfolded);
}

WSegHead::WSegHead(WSegment* segment, QWidget* parent)
    : QWidget(parent), segment(segment), nameLabel(new QLabel(this)), arrow(new QLabel(this)),
      opacity(new QGraphicsOpacityEffect(arrow)) {
    setObjectName(QStringLiteral("head"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the head, Space or Enter folds or unfolds it; it reads as the segment's name.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(segment->name);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(15, 15, 15, 0);
    box->setSpacing(0);
    nameLabel->setObjectName(QStringLiteral("name"));
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setText(Metrics::Elide(segment->name));
    nameLabel->setToolTip(RichText::PlainTip(segment->name));
    box->addWidget(nameLabel);
    box->addStretch();
    opacity->setOpacity(1.0);
    arrow->setGraphicsEffect(opacity);
    box->addWidget(arrow);
}

void WSegHead::Expand(bool expanded) {
    arrow->setPixmap(Icon::Icons.value(expanded ? QStringLiteral("dw") : QStringLiteral("uw")));
}

void WSegHead::mouseReleaseEvent(QMouseEvent* e) {
    if (!clickable || e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    Toggle();
}

void WSegHead::keyPressEvent(QKeyEvent* e) {
    // Key_Return is the main Enter key, Key_Enter the keypad's; other keys go on to the parent
    // through the base class.
    if (!clickable ||
        (e->key() != Qt::Key_Space && e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)) {
        QWidget::keyPressEvent(e);
        return;
    }
    Toggle();
}

void WSegHead::Toggle() {
    segment->Unfold(!segment->Unfolded());
}
