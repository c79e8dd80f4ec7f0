#include "library/SCourse.h"

#include "library/Metrics.h"
#include "library/WContent.h"
#include "library/WSegment.h"
#include "widgets/AfterPaint.h"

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
    pageBox = new QVBoxLayout(page);
    pageBox->setSpacing(0);
    pageBox->setContentsMargins(0, 0, 0, 10);
    pageBox->addStretch();

    folder = dir;
    items = data;
    next = 0;
    showHidden = user.value(QLatin1String("confs")).toInt() & 1;
    passed = user.value(QLatin1String("exams")).toArray();
    segment = nullptr;
    gate = nullptr;
    number = 0;
    searched.clear();
    held.clear();
    MakeSome();
    show();
}

void SCourse::MakeSome() {
    // The segment still open takes more contents in this batch, so it is searched again too.
    const int before = pageBox->count() - 1 - (segment ? 1 : 0);
    const int end = std::min<int>(items.size(), next + ItemsAtOnce);
    for (; next < end; ++next)
        Make(items.at(next).toObject());
    if (!searched.isEmpty()) {
        for (int n = std::max(0, before); n < pageBox->count() - 1; ++n)
            if (auto* element = qobject_cast<WSearch*>(pageBox->itemAt(n)->widget()))
                element->Search(searched);
    }
    if (!Filled()) {
        MakeLater();
        return;
    }
    items = {};
    next = 0;
    Reveal();
    emit Complete();
}

// The elements made after the first batch join the page at once when the last is made: each
// shown on its own would have Qt lay out the whole page again, and the tree's cost would grow with
// the square of its length.
void SCourse::Reveal() {
    pageBox->setEnabled(false);
    for (const QPointer<WSearch>& element : held) {
        if (!element)
            continue;
        pageBox->insertWidget(pageBox->count() - 1, element);
        if (searched.isEmpty())
            element->show();
        else
            element->Search(searched);
    }
    held.clear();
    pageBox->setEnabled(true);
    pageBox->invalidate();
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
    QWidget* page = content;
    const QString type = item.value(QLatin1String("type")).toString();
    const bool media = type == QLatin1String("vid") || type == QLatin1String("aud");
    // A hidden segment leaves `segment` as it is, so its contents join the segment before it.
    if (item.value(QLatin1String("stat")).toInt() == 0 && !showHidden)
        return;
    // A medium no server holds cannot be fetched, so it is not offered at all.
    if (media && item.value(QLatin1String("cdn")).toArray().isEmpty())
        return;

    if (type == QLatin1String("seg")) {
        segment = new WSegment(item, page);
        Place(segment);
        return;
    }

    // Unknown types keep their number, so the numbering matches the publisher's.
    ++number;
    QWidget* parent = segment ? segment->body : page;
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
        if (segment->Built())
            made->Build();
    } else {
        made->Build();
        Place(made);
    }
}

// An element of the first batch goes into the page at once; a later one waits, hidden, for the
// last batch.
void SCourse::Place(WSearch* element) {
    if (next < ItemsAtOnce) {
        pageBox->insertWidget(pageBox->count() - 1, element);
        return;
    }
    element->hide();
    held.emplace_back(element);
}

QString SCourse::DataFolderOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* page = qobject_cast<const SCourse*>(w))
            return page->dataFolder;
    return QString();
}

// The elements in the page; those still waiting for the last batch follow the search when they
// join it.
void SCourse::Search(const QString& text) {
    searched = text;
    if (!pageBox || pageBox->parentWidget() != content)
        return;
    for (int n = 0; n < pageBox->count(); ++n)
        if (auto* element = qobject_cast<WSearch*>(pageBox->itemAt(n)->widget()))
            element->Search(text);
}
