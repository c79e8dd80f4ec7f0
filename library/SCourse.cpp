#include "library/SCourse.h"

#include "library/Metrics.h"
#include "library/WContent.h"
#include "library/WSegment.h"
#include "widgets/AfterPaint.h"
#include "widgets/RowBlocks.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

SCourse::SCourse(QWidget* parent) : WSPane(parent) {}

void SCourse::Course(const QDir& dir, const QJsonObject& info, const QJsonArray& data,
                     const QJsonObject& user) {
    dataFolder = dir.absoluteFilePath(QStringLiteral("data"));
    const QString name = info.value(QLatin1String("name")).toString();
    SetTitle(Metrics::Elide(name), name);

    QWidget* page = Renew();
    auto* pageBox = new QVBoxLayout(page);
    pageBox->setSpacing(0);
    pageBox->setContentsMargins(0, 0, 0, 10);
    pageBox->addStretch();
    blocks = new RowBlocks(pageBox, ItemsPerBlock);

    folder = dir;
    items = data;
    next = 0;
    showHidden = user.value(QLatin1String("confs")).toInt() & 1;
    passed = user.value(QLatin1String("exams")).toArray();
    segment = nullptr;
    gate = nullptr;
    number = 0;
    searched.clear();
    MakeSome();
    show();
}

void SCourse::MakeSome() {
    const int end = std::min<int>(items.size(), next + ItemsAtOnce);
    for (; next < end; ++next)
        Make(items.at(next).toObject());
    // The segment still open takes more contents in a later batch; they follow the search too.
    if (!searched.isEmpty() && segment && blocks->Revealed(segment))
        segment->Search(searched);
    if (!Filled()) {
        // The elements made after the first batch join the page at once when the last is made:
        // each shown on its own would have Qt lay out the whole page again, and the tree's cost
        // would grow with the square of its length.
        blocks->Hold();
        MakeLater();
        return;
    }
    items = {};
    next = 0;
    blocks->Reveal();
    emit Complete();
}

// From the event loop: the first batch after it waits for the window's next paint, so that the
// course reaches the screen first. The page goes with the next Course, and a batch still due for it
// with it.
void SCourse::MakeLater() {
    QPointer<QWidget> page = content;
    const auto more = [this, page] {
        if (page && page == content && !Filled())
            MakeSome();
    };
    if (next == ItemsAtOnce)
        AfterPaint::Then(window(), more);
    else
        QTimer::singleShot(0, this, more);
}

void SCourse::Make(const QJsonObject& item) {
    const QString type = item.value(QLatin1String("type")).toString();
    const bool media = type == QLatin1String("vid") || type == QLatin1String("aud");
    // A hidden segment leaves `segment` as it is, so its contents join the segment before it.
    if (item.value(QLatin1String("stat")).toInt() == 0 && !showHidden)
        return;
    // A medium no server holds cannot be fetched, so it is not offered at all.
    if (media && item.value(QLatin1String("cdn")).toArray().isEmpty())
        return;

    if (type == QLatin1String("seg")) {
        segment = new WSegment(item, blocks->Next());
        blocks->Add(segment);
        return;
    }

    // Unknown types keep their number, so the numbering matches the publisher's.
    ++number;
    QWidget* parent = segment ? segment->body : blocks->Next();
    WContent* made = nullptr;
    if (media) {
        made = new WMedia(number, item, segment, gate, this, folder, parent);
    } else if (type == QLatin1String("txt") || type == QLatin1String("dls")) {
        made = new WText(number, item, segment, gate, folder, parent);
    } else if (type == QLatin1String("exm")) {
        auto* exam = new WExam(number, item, segment, gate, passed, parent);
        if (exam->preq)
            gate = exam;
        made = exam;
    }
    if (!made)
        return;
    if (segment) {
        segment->bodyBox->addWidget(made);
        blocks->Weigh(1);
        if (segment->Built())
            made->Build();
    } else {
        made->Build();
        blocks->Add(made);
    }
}

// The walk starts at `widget` itself; null, or a widget outside any course page, gives an empty
// string.
QString SCourse::DataFolderOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* page = qobject_cast<const SCourse*>(w))
            return page->dataFolder;
    return QString();
}

// Elements still waiting for the last batch follow the search when they join the page.
void SCourse::Search(const QString& text) {
    searched = text;
    if (!blocks)
        return;
    blocks->Apply([text](QWidget* element) { static_cast<WSearch*>(element)->Search(text); });
}

bool SCourse::Searched() const {
    return !blocks || blocks->Settled();
}

std::vector<WSearch*> SCourse::Elements() const {
    std::vector<WSearch*> elements;
    if (blocks)
        for (QWidget* row : blocks->Rows())
            elements.push_back(static_cast<WSearch*>(row));
    return elements;
}
