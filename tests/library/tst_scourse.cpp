/*
 * Builds course pages from JSON documents and checks the widgets and fields that result.
 * LoadCourse reads a document, TreeHost::Build hands it to an SCourse page, and the tests look up
 * contents by number and segments by name, or compare the whole tree as one outline string.
 * Settings come from one Configs object reached through the global CONFS; init resets the two
 * settings the tests change, and a test changes them before it builds. The _data slots supply the
 * rows for the slot of the same name.
 */
#include "TreeFixture.h"

#include "app/Main.h"
#include "base/Configs.h"
#include "library/Icon.h"
#include "library/Metrics.h"
#include "library/SCourse.h"
#include "library/WContent.h"
#include "support/Gui.h"

#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <climits>
#include <tuple>

namespace {

const QChar kLtr(0x200E);
const QChar kRtl(0x200F);
// Opening part of the text a description label is expected to hold; the expected strings add the
// description itself and the closing div.
const QString kDescHead = "<style>a {color: #FF0}</style><div style='line-height: 1.1;'>";

// Turns a picture into bytes that can be compared, since QPixmap has no comparison by content.
// Equal pixels in the same format encode to equal bytes.
QByteArray Png(const QPixmap& pixmap) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixmap.toImage().save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Building the content tree from a course description.
class TestSCourse : public QObject {
    Q_OBJECT

    Configs configs;

private Q_SLOTS:
    void initTestCase() {
        // Set before anything is built, so the widgets read the same object the tests write to.
        CONFS = &configs;
        gui::Start(gui::Pages);
    }

    // Runs before each test function and each data row, so a row that turned ltr off or vlow on
    // does not affect the next one.
    void init() {
        configs.ltr = true;
        configs.vlow = false;
    }

    // The column holds a QJsonValue rather than an int so that a row can also pass a value of the
    // wrong type.
    void placementAndNumbering_data() {
        QTest::addColumn<QJsonValue>("confs");
        QTest::addColumn<QString>("outline");
        // The numbers skip 4 and 8, which are used up by unknown types. With stat 0 items shown,
        // "bonus" takes 5, so notes moves from 6... to 6 from 5 and quiz from 6 to 7, now under
        // its own segment "Secret".
        const QString hiddenOut =
            "1 welcome | [First] 2 intro, 3 talk, 5 notes, 6 quiz | [Second] 7 files, 9 last";
        const QString shownAll = "1 welcome | [First] 2 intro, 3 talk, 5 bonus, 6 notes | [Secret] 7 quiz | "
                                 "[Second] 8 files, 10 last";
        QTest::newRow("stat 0 hidden") << QJsonValue(0) << hiddenOut;
        QTest::newRow("bit 0 shows stat 0") << QJsonValue(1) << shownAll;
        // 6 is binary 110, so bit 0 is clear; 7 in the next row is 111 and has it set.
        QTest::newRow("other bits do not") << QJsonValue(6) << hiddenOut;
        QTest::newRow("bit 0 among others") << QJsonValue(7) << shownAll;
        QTest::newRow("no user document") << QJsonValue() << hiddenOut;
        // A string is not converted to a number, so "1" counts as 0 and nothing extra is shown.
        QTest::newRow("confs of the wrong type") << QJsonValue("1") << hiddenOut;
    }

    // Contents before the first segment stay on the page; unknown types ("zip", "Vid") use up a
    // number; hidden items take none; a medium without servers never shows; the contents of a
    // hidden segment join the segment before it.
    void placementAndNumbering() {
        QFETCH(QString, outline);
        QFETCH(QJsonValue, confs);
        CourseDoc doc = LoadCourse("layout.json");
        doc.user = confs.isUndefined() ? QJsonObject() : QJsonObject{{"confs", confs}};
        TreeHost host;
        host.Build(doc);
        QCOMPARE(Outline(*host.page), outline);
        QVERIFY(!host.page->isHidden());
    }

    void nameLabel_data() {
        QTest::addColumn<bool>("ltr");
        QTest::addColumn<QChar>("mark");
        QTest::newRow("left to right") << true << kLtr;
        QTest::newRow("right to left") << false << kRtl;
    }

    void nameLabel() {
        QFETCH(bool, ltr);
        QFETCH(QChar, mark);
        configs.ltr = ltr;
        TreeHost host;
        host.Build(LoadCourse("layout.json"));
        WContent* intro = host.Row(2);
        QVERIFY(intro);
        // The direction mark comes first, then the number, then the name. The tool tip has the
        // bare name.
        QCOMPARE(intro->nameLabel->text(), QString(mark) + "2. Intro");
        QCOMPARE(intro->nameLabel->toolTip(), QString("Intro"));
        QCOMPARE(intro->nameLabel->objectName(), QString("name"));
        QCOMPARE(host.page->title->text(), QString("Layout Course"));
        // The segment's name carries no mark.
        WSegment* first = host.Segment("First");
        QCOMPARE(first->head->nameLabel->text(), QString("First"));
        QCOMPARE(first->head->nameLabel->toolTip(), QString("First"));
    }

    void longNamesAreElided() {
        // 200 times 7 characters less the trailing space gives 1399, far more than a label shows.
        const QString longName = QString("lesson ").repeated(200).trimmed();
        const QJsonArray data{QJsonObject{{"type", "seg"}, {"name", longName}, {"stat", 1}},
                              QJsonObject{{"type", "txt"}, {"name", longName}, {"stat", 1}}};
        TreeHost host;
        host.page->Course(QDir(), QJsonObject{{"name", longName}}, data, QJsonObject());
        const QString shown = host.Row(1)->nameLabel->text();
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() < longName.size(), qPrintable(shown));
        // The number is shortened together with the name, and the mark is added afterwards, so it
        // does not count towards the width.
        QCOMPARE(shown, kLtr + Metrics::Elide("1. " + longName));
        QCOMPARE(host.Row(1)->nameLabel->toolTip(), longName);
        QVERIFY(host.page->title->text().endsWith(QChar(0x2026)));
        // The lookup takes the full name although the label shows the shortened one.
        QVERIFY(host.Segment(longName)->head->nameLabel->text().endsWith(QChar(0x2026)));
    }

    void mediaFields() {
        QTemporaryDir dir;
        TreeHost host;
        host.Build(LoadCourse("layout.json"), dir.path());
        auto* intro = qobject_cast<WMedia*>(host.Content(2));
        auto* talk = qobject_cast<WMedia*>(host.Content(3));
        // Both casts have to succeed before the fields are read; a content of another type would
        // give null here.
        QVERIFY(intro && talk);
        QCOMPARE(intro->type, WContent::MEDIA);
        // The id is kept as raw bytes: 24 hex digits become 12 bytes.
        QCOMPARE(intro->id, QByteArray::fromHex("a00000000000000000000002"));
        QCOMPARE(intro->id.size(), 12);
        QVERIFY(!intro->audio);
        QVERIFY(talk->audio);
        // Index 0 is the normal file and index 1 the low one, in size and cdn alike.
        QCOMPARE(intro->size[0], 1000);
        QCOMPARE(intro->size[1], 400);
        QCOMPARE(intro->cdn[0], 3);
        QCOMPARE(intro->cdn[1], 0);
        // The title keeps its capitals for display, while name is the lower-cased form used for
        // searching.
        QCOMPARE(intro->title, QString("Intro"));
        QCOMPARE(intro->name, QString("intro"));
        QCOMPARE(intro->img, QString("intro.png"));
        QCOMPARE(intro->duration, 45);
        QCOMPARE(intro->course, host.page);
        QCOMPARE(intro->dir.absolutePath(), QDir(dir.path()).absolutePath());
        QCOMPARE(intro->segment, host.Segment("First"));
        QCOMPARE(intro->preqExam, nullptr);
        QCOMPARE(intro->chapters.size(), 2);
        QCOMPARE(intro->chapters[1].title, QString("Middle"));
        QCOMPARE(intro->chapters[1].start, 20);
        QVERIFY(talk->chapters.isEmpty());
        // The file name is the id in hex again, and the low variant puts an L before the
        // extension.
        QCOMPARE(intro->File(0), dir.path() + "/a00000000000000000000002.vesk");
        QCOMPARE(intro->File(1), dir.path() + "/a00000000000000000000002L.vesk");
        // Content 1 comes before the first segment, so it belongs to none.
        QCOMPARE(host.Content(1)->segment, nullptr);
    }

    // The low variant is chosen only when vlow is on and the medium has a low file. Number 2 has
    // one and number 3 does not, so number 3 stays at 0 even with vlow on.
    void variant_data() {
        QTest::addColumn<bool>("vlow");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("variant");
        QTest::newRow("normal when off") << false << 2 << 0;
        QTest::newRow("low when on and present") << true << 2 << 1;
        QTest::newRow("normal when no low file") << true << 3 << 0;
    }

    void variant() {
        QFETCH(int, number);
        QFETCH(int, variant);
        QFETCH(bool, vlow);
        // Set before the page is built, so the result holds whether the setting is read while
        // building or later.
        configs.vlow = vlow;
        TreeHost host;
        host.Build(LoadCourse("layout.json"));
        auto* media = qobject_cast<WMedia*>(host.Content(number));
        QVERIFY(media);
        QCOMPARE(media->Variant(), variant);
    }

    void typePictures_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("icon");
        QTest::newRow("vid") << 2 << "vid";
        QTest::newRow("aud") << 3 << "aud";
        QTest::newRow("txt") << 5 << "txt";
        QTest::newRow("exm") << 6 << "exm";
        QTest::newRow("dls") << 7 << "dls";
    }

    void typePictures() {
        QFETCH(QString, icon);
        QFETCH(int, number);
        TreeHost host;
        host.Build(LoadCourse("layout.json"));
        const QPixmap expected = Icon::Icons.value(icon);
        // A name that is not in the table would give a null picture, and two null pictures would
        // compare equal, so this has to be ruled out first.
        QVERIFY(!expected.isNull());
        QCOMPARE(Png(host.Row(number)->typeLabel->pixmap(Qt::ReturnByValue)), Png(expected));
    }

    // Each row names a content and the exam that gates it, "" for none. An exam is gated by the
    // one before it, not by itself: "exam b" waits for "exam a", and "after b" waits for "exam b".
    // "exam c" is not a prerequisite, so "still a" keeps "exam a" as its gate.
    void prerequisiteChain_data() {
        QTest::addColumn<int>("confs");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("gate");
        // A hidden prerequisite exam gates nothing; shown, it takes over from A.
        const QList<std::tuple<int, QString, QString>> rows = {{0, "open", ""},
                                                               {0, "exam a", ""},
                                                               {0, "after a", "exam a"},
                                                               {0, "exam c", "exam a"},
                                                               {0, "still a", "exam a"},
                                                               {0, "exam b", "exam a"},
                                                               {0, "after b", "exam b"},
                                                               {1, "hidden gate", "exam a"},
                                                               {1, "exam c", "hidden gate"},
                                                               {1, "exam b", "hidden gate"},
                                                               {1, "after b", "exam b"}};
        for (const auto& [confs, content, gate] : rows)
            QTest::addRow("confs %d: %s", confs, qPrintable(content)) << confs << content << gate;
    }

    void prerequisiteChain() {
        QFETCH(QString, gate);
        QFETCH(int, confs);
        QFETCH(QString, content);
        CourseDoc doc = LoadCourse("prereq.json");
        doc.user["confs"] = confs;
        TreeHost host;
        host.Build(doc);
        // Searched by name because showing the hidden exam shifts the numbers of the contents
        // after it. The names compared are the lower-cased ones.
        WContent* found = nullptr;
        for (WContent* c : host.page->content->findChildren<WContent*>())
            if (c->name == content)
                found = c;
        QVERIFY(found);
        // No gate becomes a null QString, which compares equal to the "" of the rows.
        QCOMPARE(found->preqExam ? found->preqExam->name : QString(), gate);
    }

    void examFields() {
        TreeHost host;
        host.Build(LoadCourse("prereq.json"));
        // The numbers follow the order in the document, a, c, b, so c sits between the two
        // prerequisite exams.
        auto* a = qobject_cast<WExam*>(host.Content(2));
        auto* c = qobject_cast<WExam*>(host.Content(4));
        auto* b = qobject_cast<WExam*>(host.Content(6));
        QVERIFY(a && b && c);
        QCOMPARE(a->type, WContent::EXAM);
        QVERIFY(a->passed);
        QVERIFY(a->preq);
        QVERIFY(a->online);
        QCOMPARE(a->mark, 70);
        QCOMPARE(a->time, 20);
        QCOMPARE(a->wait, 30);
        QCOMPARE(a->count, 2);
        QCOMPARE(a->items.at(0).toObject().value("img").toString(), QString("q1.png"));
        // An exam's time is in minutes and its duration in seconds: 20 * 60 = 1200.
        QCOMPARE(a->duration, 1200);
        QVERIFY(!b->passed);
        QVERIFY(b->preq);
        QVERIFY(!b->online);
        QCOMPARE(b->count, 0);
        QVERIFY(!c->preq);
        QCOMPARE(c->mark, 50);
    }

    // Media times are in milliseconds and are cut, not rounded: 45999 gives 45 and 999 gives 0,
    // which gets no label. Text and exam times are in minutes, so 3 becomes 180 and 90 becomes
    // 5400.
    void durations_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("label"); // "-" for no label
        QTest::newRow("999 ms") << "under a second" << 0 << "-";
        QTest::newRow("1000 ms") << "one second" << 1 << "0:01";
        QTest::newRow("45999 ms") << "seconds" << 45 << "0:45";
        QTest::newRow("330 s") << "minutes" << 330 << "5:30";
        QTest::newRow("900 s") << "tens of minutes" << 900 << "15:00";
        // 3723 is 1 * 3600 + 2 * 60 + 3. Minutes get two digits only when hours stand before them.
        QTest::newRow("3723 s") << "hours" << 3723 << "1:02:03";
        QTest::newRow("text minutes") << "reading" << 180 << "3:00";
        QTest::newRow("exam minutes") << "exam" << 5400 << "1:30:00";
        QTest::newRow("exam without its own time") << "untimed exam" << 0 << "-";
        // Here "" means that the label exists but has no text, unlike "-". The row with the huge
        // time ends the same way, its seconds held at INT_MAX.
        QTest::newRow("24 hours") << "a whole day" << 86400 << "";
        QTest::newRow("no time") << "none" << 0 << "-";
        QTest::newRow("beyond an int of seconds") << "huge" << INT_MAX << "";
    }

    void durations() {
        QFETCH(int, seconds);
        QFETCH(QString, content);
        QFETCH(QString, label);
        TreeHost host;
        host.Build(LoadCourse("durations.json"));
        WContent* found = nullptr;
        for (WContent* c : host.page->content->findChildren<WContent*>())
            if (c->name == content)
                found = c;
        QVERIFY(found);
        // Called before timeLabel is read, since the labels are made when a content is built.
        found->Build();
        QCOMPARE(found->duration, seconds);
        if (label == "-") {
            QCOMPARE(found->timeLabel, nullptr);
            // Looks for a child named "time" as well, so a label that was made but not stored in
            // timeLabel is also noticed.
            QVERIFY(found->findChildren<QLabel*>("time").isEmpty());
            return;
        }
        QVERIFY(found->timeLabel);
        QCOMPARE(found->timeLabel->objectName(), QString("time"));
        QCOMPARE(found->timeLabel->text(), label);
        QCOMPARE(found->timeLabel->contentsMargins(), QMargins(4, 3, 4, 0));
    }

    // The first three kinds of row hold markup without visible text: an empty paragraph, tags with
    // blanks, and non-breaking spaces. None of them may produce a label.
    void descriptions_data() {
        QTest::addColumn<bool>("ltr");
        QTest::addColumn<QString>("owner"); // "#n" a content, else a segment's name
        QTest::addColumn<QString>("text");  // "" for no label
        for (bool ltr : {true, false}) {
            const QString mark = ltr ? QString(kLtr) : QString(kRtl);
            const char* side = ltr ? "ltr" : "rtl";
            QTest::addRow("%s: empty paragraph with spaces", side) << ltr << "#1"
                                                                   << "";
            QTest::addRow("%s: tags, tab and spaces", side) << ltr << "Blank"
                                                            << "";
            QTest::addRow("%s: non-breaking spaces", side) << ltr << "#2"
                                                           << "";
            QTest::addRow("%s: segment text, no mark", side)
                << ltr << "Linked"
                << kDescHead + "<p>Read <a href='https://example.org/x'>this</a></p></div>";
            // The mark goes inside the div, right before the text, because placing it ahead of the
            // markup would leave it outside the paragraph.
            QTest::addRow("%s: content text after the mark", side)
                << ltr << "#3" << kDescHead + mark + "<b>Go</b> on</div>";
        }
    }

    void descriptions() {
        QFETCH(bool, ltr);
        configs.ltr = ltr;
        QFETCH(QString, owner);
        QFETCH(QString, text);
        TreeHost host;
        host.Build(LoadCourse("texts.json"));
        QLabel* label = nullptr;
        QWidget* holder = nullptr;
        // "#3" becomes Content(3); any other owner is looked up as a segment name.
        if (owner.startsWith('#')) {
            WContent* content = host.Content(owner.mid(1).toInt());
            QVERIFY(content);
            // Description() returns the label and also keeps it in descLabel, so both have to be
            // the same pointer, null included.
            label = content->Description();
            QCOMPARE(content->descLabel, label);
            holder = content;
        } else {
            WSegment* segment = host.Segment(owner);
            QVERIFY(segment);
            // A segment's description is made by Build and placed in its body, so Build has to run
            // before descLabel is read.
            segment->Build();
            label = segment->descLabel;
            holder = segment->body;
        }
        if (text.isEmpty()) {
            QCOMPARE(label, nullptr);
            QVERIFY(holder->findChildren<QLabel*>("desc").isEmpty());
            return;
        }
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->objectName(), QString("desc"));
        QVERIFY(label->wordWrap());
        QVERIFY(!label->openExternalLinks()); // links go through the scheme check instead
        QVERIFY(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        if (owner.startsWith('#')) {
            QCOMPARE(label->contentsMargins(), QMargins(0, 5, 0, 0));
            QVERIFY(label->isHidden()); // until the content is marked
        } else {
            QCOMPARE(label->contentsMargins(), QMargins(15, 0, 15, 7));
            // The description comes before the segment's contents.
            QCOMPARE(host.Segment(owner)->bodyBox->itemAt(0)->widget(), label);
        }
    }

    void contentSearchTextsAreLowerCased() {
        TreeHost host;
        host.Build(LoadCourse("texts.json"));
        WContent* described = host.Content(3);
        QCOMPARE(described->name, QString("described"));
        QCOMPARE(described->desc, QString("<b>go</b> on"));
        WSegment* linked = host.Segment("Linked");
        // A segment's description keeps its capitals, "Read" here, unlike a content's.
        QCOMPARE(linked->desc, QString("<p>Read <a href='https://example.org/x'>this</a></p>"));
    }

    void textPicturePathsPointIntoTheCourse() {
        QTemporaryDir dir;
        TreeHost host;
        host.Build(LoadCourse("texts.json"), dir.path());
        auto* text = qobject_cast<WText*>(host.Content(1));
        QVERIFY(text);
        QCOMPARE(text->type, WContent::TEXT);
        const QString data = QDir(dir.path()).absoluteFilePath("data");
        QCOMPARE(text->text, "<p><img src=\"" + data + "/a.png\"></p><a href=\"https://example.org" + data +
                                 "/page\">more</a><p>/IMG stays</p>");
    }

    void segmentStartsFolded() {
        TreeHost host;
        host.Build(LoadCourse("layout.json"));
        WSegment* first = host.Segment("First");
        QVERIFY(first);
        QVERIFY(!first->expanded);
        QVERIFY(!first->marked);
        QVERIFY(first->body->isHidden());
        QVERIFY(first->head->clickable);
        QCOMPARE(first->head->objectName(), QString("head"));
        QCOMPARE(first->head->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(first->head->opacity->opacity(), 1.0);
        // The arrow's effect and the head's opacity field are the same object. A widget owns the
        // effect set on it, so the pointer is valid only as long as the arrow keeps that effect.
        QCOMPARE(first->head->arrow->graphicsEffect(), first->head->opacity);
        QCOMPARE(Png(first->head->arrow->pixmap(Qt::ReturnByValue)), Png(Icon::Icons.value("uw")));
        QCOMPARE(first->head->segment, first);
        QCOMPARE(first->descLabel, nullptr);
    }

    void rebuildReplacesTheTree() {
        TreeHost host;
        host.Build(LoadCourse("layout.json"));
        // QPointer turns null when its object is destroyed, which is how the end of this test sees
        // the release; a plain pointer would be left dangling.
        QPointer<QWidget> old = host.page->content;
        QPointer<WContent> oldContent = host.Content(1);
        host.Build(LoadCourse("search.json"));
        // The old tree is still alive at this point, so the new one cannot have been given the
        // same address.
        QVERIFY(host.page->content != old);
        // The old tree waits, hidden and out of the layout, for the event loop to release it.
        QVERIFY(old && old->isHidden());
        // Only the new tree may be in the layout, even though the old one still exists.
        QCOMPARE(host.page->holder->layout()->count(), 1);
        QCOMPARE(host.page->title->text(), QString("Search Course"));
        QCOMPARE(Outline(*host.page), QString("1 welcome | [Zeta] 2 setup, 3 reading | [Other] 4 zoom call"));
        // Keeps running the event loop until both pointers are null or the time limit passes; a
        // plain QVERIFY would check before the deferred release had happened.
        QTRY_VERIFY(old.isNull() && oldContent.isNull());
        auto* box = qobject_cast<QVBoxLayout*>(host.page->content->layout());
        QVERIFY(box);
        QCOMPARE(box->spacing(), 0);
        QCOMPARE(box->contentsMargins(), QMargins(0, 0, 0, 10));
        QVERIFY(box->itemAt(box->count() - 1)->spacerItem()); // the closing stretch
        QCOMPARE(host.page->scroll->widget(), host.page->holder);
        QCOMPARE(host.page->content->parentWidget(), host.page->holder);
    }

    void brokenDocumentsGiveAnEmptyPage() {
        TreeHost host;
        // Text that does not parse gives a null document, whose object() and array() are empty, so
        // the page is built from nothing at all.
        host.page->Course(QDir(), QJsonDocument::fromJson("{nope").object(),
                          QJsonDocument::fromJson("[1, \"x\", {\"type\": 5}").array(), QJsonObject());
        QCOMPARE(Outline(*host.page), QString());
        QCOMPARE(host.page->title->text(), QString());
        // Items of the wrong shape read as empty: no type, stat 0, hidden.
        host.page->Course(QDir(), QJsonObject(), QJsonArray{1, "x", QJsonObject{{"type", 5}, {"stat", 1}}},
                          QJsonObject{{"confs", 1}});
        // confs 1 would show items with stat 0, and the third item has stat 1, so it is the lack
        // of a known type that keeps all three off the page.
        QCOMPARE(Outline(*host.page), QString());
        QCOMPARE(host.Content(1), nullptr);
    }
};

QTEST_MAIN(TestSCourse)
#include "tst_scourse.moc"
