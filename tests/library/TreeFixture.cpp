/*
 * Reads course descriptions from JSON files and shows them in a course page that stands alone in
 * its host. A test loads a description, hands it to the host to build, then looks up contents by
 * number and segments by name in the page's widget tree. The outline function turns the finished
 * layout into one line of text, so a single comparison covers order, nesting and names.
 */
#include "TreeFixture.h"

#include "library/SCourse.h"
#include "library/WContent.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLayout>
#include <QVBoxLayout>

// Needs TARNEL_SOURCE_DIR to name the source folder. A missing or malformed file aborts the
// program, since an empty course could let a test pass for nothing.
CourseDoc LoadCourse(const QString& name) {
    QFile file(qEnvironmentVariable("TARNEL_SOURCE_DIR") + QStringLiteral("/tests/library/data/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("broken fixture %s: %s", qPrintable(name), qPrintable(error.errorString()));
    // A part that the file leaves out comes back empty.
    return {root.value("info").toObject(), root.value("data").toArray(), root.value("user").toObject()};
}

TreeHost::TreeHost() : page(new SCourse(this)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(page);
    resize(350, 700);
}

void TreeHost::Build(const CourseDoc& doc, const QString& dir) {
    page->Course(QDir(dir), doc.info, doc.data, doc.user);
}

WContent* TreeHost::Content(int number) const {
    for (WContent* content : page->content->findChildren<WContent*>())
        if (content->number == number)
            return content;
    return nullptr;
}

// Builds through the segment, not the row itself; a content outside any segment is returned as it
// is.
WContent* TreeHost::Row(int number) const {
    WContent* content = Content(number);
    if (content && content->segment)
        content->segment->Build();
    return content;
}

WSegment* TreeHost::Segment(const QString& name) const {
    for (WSegment* segment : page->content->findChildren<WSegment*>())
        if (segment->name == name)
            return segment;
    return nullptr;
}

namespace {

QString Entry(const WContent* content) {
    return QString::number(content->number) + " " + content->name;
}

// Spacers and nested layouts have no widget and are skipped; a null layout gives an empty list.
QList<QWidget*> Widgets(const QLayout* layout) {
    QList<QWidget*> widgets;
    for (int i = 0; layout && i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget())
            widgets.append(w);
    return widgets;
}

} // namespace

QString Outline(const SCourse& page) {
    QStringList parts;
    for (QWidget* w : page.Elements()) {
        if (auto* segment = qobject_cast<WSegment*>(w)) {
            QStringList entries;
            // Walks the layout and not the child list, so a misplaced row shows; the description
            // label drops out at the cast.
            for (QWidget* inner : Widgets(segment->bodyBox))
                if (auto* content = qobject_cast<WContent*>(inner))
                    entries.append(Entry(content));
            parts.append("[" + segment->name + "] " + entries.join(", "));
        } else if (auto* content = qobject_cast<WContent*>(w)) {
            parts.append(Entry(content));
        } else {
            parts.append("?" + QString::fromLatin1(w->metaObject()->className()));
        }
    }
    return parts.join(" | ");
}
