/*
 * Builds a course's page from its JSON items. Course walks them in order and carries the current
 * segment, the gating exam and the running number along, so an item's position decides where it
 * lands and what gates it. Search and DataFolderOf later work on the resulting widget tree.
 */
#include "library/SCourse.h"

#include "library/Metrics.h"
#include "library/WContent.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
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

    // Only the lowest bit counts: 3 shows hidden items, 2 does not, and a missing value reads as
    // 0.
    const bool showHidden = user.value(QLatin1String("confs")).toInt() & 1;
    const QJsonArray passed = user.value(QLatin1String("exams")).toArray();
    WSegment* segment = nullptr;
    WExam* gate = nullptr;
    int number = 0;

    for (const QJsonValue& value : data) {
        const QJsonObject item = value.toObject();
        const QString type = item.value(QLatin1String("type")).toString();
        const bool media = type == QLatin1String("vid") || type == QLatin1String("aud");
        // A hidden segment leaves `segment` as it is, so its contents join the segment before it.
        if (item.value(QLatin1String("stat")).toInt() == 0 && !showHidden)
            continue;
        // A medium no server holds cannot be fetched, so it is not offered at all.
        if (media && item.value(QLatin1String("cdn")).toArray().isEmpty())
            continue;

        if (type == QLatin1String("seg")) {
            segment = new WSegment(item, page);
            pageBox->addWidget(segment);
            continue;
        }

        // Unknown types keep their number, so the numbering matches the publisher's.
        ++number;
        // Contents ahead of the first segment sit directly on the page.
        QWidget* parent = segment ? segment->body : page;
        WContent* content = nullptr;
        if (media) {
            content = new WMedia(number, item, segment, gate, this, dir, parent);
        } else if (type == QLatin1String("txt") || type == QLatin1String("dls")) {
            content = new WText(number, item, segment, gate, dir, parent);
        } else if (type == QLatin1String("exm")) {
            auto* exam = new WExam(number, item, segment, gate, passed, parent);
            // The gate moves only after this exam is constructed, so the exam itself gets the
            // previous one. With a text, such an exam and a video, items 1 and 2 get no gate and
            // item 3 gets exam 2.
            if (exam->preq)
                gate = exam;
            content = exam;
        }
        if (!content)
            continue;
        if (segment) {
            segment->bodyBox->addWidget(content);
            // In a segment that is not built yet, the content is left unbuilt here.
            if (segment->Built())
                content->Build();
        } else {
            content->Build();
            pageBox->addWidget(content);
        }
    }

    pageBox->addStretch();
    show();
}

// The walk starts at `widget` itself; null, or a widget outside any course page, gives an empty
// string.
QString SCourse::DataFolderOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* page = qobject_cast<const SCourse*>(w))
            return page->dataFolder;
    return QString();
}

void SCourse::Search(const QString& text) {
    // Contents in a segment have its body as parent, so this loop does not reach them.
    for (WSearch* element : content->findChildren<WSearch*>(QString(), Qt::FindDirectChildrenOnly))
        element->Search(text);
}
