/*
 * Checks the text page MText: how a title and HTML become document blocks, how pictures are
 * placed, sized and admitted, and which links reach the desktop. Make builds a new viewer over the
 * data folder, Show fills it, and cleanup destroys it after the test or row. Structure is read
 * from the document and from Fragments(), while drawn sizes are measured in pixels on a grab of
 * the viewport. The sample pictures have plain colours for that, and magenta marks the one file
 * outside the folder.
 */
#include "app/Main.h"
#include "library/MText.h"

#include "support/OpenedUrls.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QScroller>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

const QColor kGreen(0, 200, 0);

// A picture of one colour, saved in `format` ("PNG", "JPEG").
QString Picture(const QString& path, int width, int height, const QColor& color, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, format) ? path : QString();
}

struct Block {
    QString text;
    QTextBlockFormat format;
};

QList<Block> Blocks(const QTextDocument* doc) {
    QList<Block> blocks;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        blocks << Block{b.text(), b.blockFormat()};
    return blocks;
}

// Compares the whole alignment value, so no other flag may be set beside these two. This is the
// form of a picture's own block.
bool Centred(const QTextBlockFormat& f) {
    return f.alignment() == (Qt::AlignHCenter | Qt::AlignVCenter) && f.topMargin() == 5 &&
           f.bottomMargin() == 10;
}

// 125 with ProportionalHeight means one and a quarter times the natural line height. Alignment is
// checked for not being centred, so either side passes.
bool Normal(const QTextBlockFormat& f) {
    return f.lineHeight() == 125 && f.lineHeightType() == QTextBlockFormat::ProportionalHeight &&
           !(f.alignment() & Qt::AlignHCenter);
}

// On screen, the document lays pictures out in units of a 96-dpi screen.
int OnScreen(const QWidget* w, int width) {
    // At 120 dpi a picture laid out at 300 covers 375 pixels; at 96 dpi the numbers agree.
    return qRound(width * w->logicalDpiX() / 96.0);
}

// The longest run of pixels of `color` in any row of `image`.
int Run(const QImage& image, const QColor& color) {
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Any other colour sets the count back, and it starts afresh per row, so a run cannot
            // wrap from one row to the next. The result is 0 where the colour is absent, which the
            // refusal test relies on. The match is exact.
            run = QColor(image.pixel(x, y)) == color ? run + 1 : 0;
            best = qMax(best, run);
        }
    }
    return best;
}

// The middle of the first link's text, in viewport coordinates.
QPoint LinkPoint(MText* view) {
    QTextDocument* doc = view->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) {
                QTextCursor c(doc);
                // Half the length lands well inside the link: "the link here" has 13 characters,
                // so the cursor goes 6 past its start.
                c.setPosition(it.fragment().position() + it.fragment().length() / 2);
                return view->cursorRect(c).center();
            }
    // Lies outside the viewport, so the caller's contains() check fails when the document has no
    // link.
    return QPoint(-1, -1);
}

} // namespace

class TestMText : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString data;
    std::unique_ptr<MText> view;

    // The test class owns the viewer; the pointer returned is good until the next Make or cleanup.
    // The folder is set before any text arrives, since relative picture names are looked up in it.
    MText* Make(int width = 600, int height = 400) {
        view = std::make_unique<MText>();
        view->SetDir(data);
        view->resize(width, height);
        return view.get();
    }

private Q_SLOTS:
    void initTestCase() {
        Main::Look(*qApp);
        data = tmp.path() + "/course/data";
        QVERIFY(QDir().mkpath(data));
        QVERIFY(!Picture(data + "/wide.png", 300, 150, kGreen).isEmpty());
        QVERIFY(!Picture(data + "/small.jpg", 100, 50, kGreen, "JPEG").isEmpty());
        QVERIFY(!Picture(data + "/red.png", 40, 40, Qt::red).isEmpty());
        QVERIFY(!Picture(data + "/blue.png", 40, 40, Qt::blue).isEmpty());
        QVERIFY(!Picture(tmp.path() + "/course/outside.png", 120, 60, Qt::magenta).isEmpty());
    }
    void cleanup() { view.reset(); }

    void settings() {
        MText* v = Make();
        QCOMPARE(v->frameShape(), QFrame::NoFrame);
        QCOMPARE(v->layoutDirection(), Qt::RightToLeft);
        // With this policy the menu is made of the widget's own actions. The list being empty, no
        // menu opens.
        QCOMPARE(v->contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(v->actions().isEmpty());
        // Without openLinks a click still emits anchorClicked but loads nothing by itself, which
        // the link tests build on.
        QVERIFY(!v->openLinks());
        QCOMPARE(v->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // Asked before scroller(), which creates a scroller where there is none and would make the
        // check meaningless.
        QVERIFY(QScroller::hasScroller(v->viewport()));
        const QScrollerProperties p = QScroller::scroller(v->viewport())->scrollerProperties();
        QCOMPARE(p.scrollMetric(QScrollerProperties::HorizontalOvershootPolicy)
                     .value<QScrollerProperties::OvershootPolicy>(),
                 QScrollerProperties::OvershootAlwaysOff);
        QCOMPARE(p.scrollMetric(QScrollerProperties::VerticalOvershootPolicy)
                     .value<QScrollerProperties::OvershootPolicy>(),
                 QScrollerProperties::OvershootWhenScrollable);
        QCOMPARE(v->document()->defaultStyleSheet(), QString("pre {white-space: normal}"));
        QCOMPARE(v->document()->documentMargin(), 20.0);
    }

    void headingAndLineHeight() {
        MText* v = Make();
        v->Show("lesson one", "<p>First paragraph.</p><p>Second.</p>");
        QVERIFY(v->isVisible());
        const QList<Block> blocks = Blocks(v->document());
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(blocks[0].text, QString("lesson one"));
        QCOMPARE(v->document()->begin().blockFormat().headingLevel(), 2);
        QVERIFY(blocks[0].format.alignment() & Qt::AlignHCenter);
        QCOMPARE(blocks[1].text, QString("First paragraph."));
        for (const Block& b : blocks) {
            QCOMPARE(b.format.lineHeight(), 125.0);
            QCOMPARE(b.format.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        }
    }

    // A line break directly before a picture or a preformatted block is dropped; one with text
    // between stays.
    void breakBefore_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("breakKept");
        QTest::newRow("br, space, img") << "<p>Intro<br>  \n <img src='%1/red.png'>after</p>" << false;
        QTest::newRow("br/, img") << "<p>Intro<br/><img src='%1/red.png'>after</p>" << false;
        QTest::newRow("br/, newline, pre")
            << "<p>Intro<br/>\n<pre>code</pre><img src='%1/red.png'></p>" << false;
        QTest::newRow("br, text, img") << "<p>Intro<br/>more<img src='%1/red.png'>after</p>" << true;
        // The tag after the break is neither img nor pre, so the break stays although a picture
        // follows later.
        QTest::newRow("br, span") << "<p>Intro<br/><span>x</span><img src='%1/red.png'></p>" << true;
    }
    void breakBefore() {
        QFETCH(QString, body);
        QFETCH(bool, breakKept);
        MText* v = Make();
        v->Show("t", body.arg(data));
        // A kept break is a line separator inside the text block; a dropped one leaves none, and
        // no block ends in an empty line.
        bool separator = false;
        for (QTextBlock b = v->document()->begin(); b.isValid(); b = b.next()) {
            separator = separator || b.text().contains(QChar::LineSeparator);
            // A break left in front of a picture would end the block before it, showing as an
            // empty line.
            QVERIFY2(!b.text().endsWith(QChar::LineSeparator), qPrintable(b.text()));
        }
        QCOMPARE(separator, breakKept);
    }

    void pictureBlocks_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("texts"); // after the heading; "*" is a picture
        QTest::addColumn<QString>("kinds");     // per block: c centred, n normal
        QTest::newRow("one inside text")
            << "<p>before<img src='%1/red.png'>after</p>" << QStringList{"before", "*", "after"} << "ncn";
        QTest::newRow("two in a row") << "<p>a<img src='%1/red.png'><img src='%1/blue.png'>b</p>"
                                      << QStringList{"a", "*", "*", "b"} << "nccn";
        QTest::newRow("two apart") << "<p>a<img src='%1/red.png'>x<img src='%1/blue.png'>b</p>"
                                   << QStringList{"a", "*", "x", "*", "b"} << "ncncn";
        // The picture moves into a block of its own even here, so the paragraph's start remains as
        // an empty normal block.
        QTest::newRow("starting a paragraph")
            << "<p><img src='%1/red.png'>text</p>" << QStringList{"", "*", "text"} << "ncn";
    }
    void pictureBlocks() {
        QFETCH(QString, body);
        QFETCH(QStringList, texts);
        QFETCH(QString, kinds);
        MText* v = Make();
        v->Show("t", body.arg(data));
        QList<Block> blocks = Blocks(v->document());
        blocks.removeFirst(); // the heading
        // Has to hold before the loop, which indexes texts and kinds by block; QCOMPARE leaves the
        // test when it fails.
        QCOMPARE(blocks.size(), texts.size());
        int pictures = 0;
        for (int i = 0; i < blocks.size(); ++i) {
            const bool picture = texts[i] == "*";
            pictures += picture;
            // Qt keeps an inline picture as this one character in the block's text, so equality
            // also proves that the block holds nothing else.
            QCOMPARE(blocks[i].text, picture ? QString(QChar::ObjectReplacementCharacter) : texts[i]);
            QVERIFY2(kinds[i] == 'c' ? Centred(blocks[i].format) : Normal(blocks[i].format),
                     qPrintable(QString::number(i)));
        }
        QCOMPARE(v->Fragments().size(), pictures);
        for (const QTextFragment& f : v->Fragments()) {
            QVERIFY(f.charFormat().isImageFormat());
            QCOMPARE(v->document()->findBlock(f.position()).text(),
                     QString(QChar::ObjectReplacementCharacter));
        }
    }

    void fragmentsRebuiltPerText() {
        MText* v = Make();
        v->Show("a", QString("<p><img src='%1/red.png'><img src='%1/blue.png'></p>").arg(data));
        QCOMPARE(v->Fragments().size(), 2);
        v->Show("b", QString("<p>x<img src='%1/wide.png'>y</p>").arg(data));
        QCOMPARE(v->Fragments().size(), 1);
        QVERIFY(v->Fragments().first().charFormat().toImageFormat().name().endsWith("wide.png"));
        // A text without pictures has to empty the list; fragments of the old text would point at
        // content that is gone.
        v->Show("c", "<p>none</p>");
        QVERIFY(v->Fragments().isEmpty());
    }

    // Width − 42 is the room; pictures shrink to it and never grow.
    void scaling_data() {
        QTest::addColumn<int>("viewer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("natural");
        QTest::addColumn<int>("shown");
        QTest::newRow("300 in 600 stays") << 600 << "wide.png" << 300 << 300;
        // 200 - 42 = 158 is less than 300, so the picture shrinks. The next two rows sit on the
        // edge: 342 leaves exactly 300, 341 leaves 299.
        QTest::newRow("300 in 200 shrinks") << 200 << "wide.png" << 300 << 158;
        QTest::newRow("300 in 342 fits exactly") << 342 << "wide.png" << 300 << 300;
        QTest::newRow("300 in 341 shrinks by one") << 341 << "wide.png" << 300 << 299;
        QTest::newRow("jpeg 100 in 600 not enlarged") << 600 << "small.jpg" << 100 << 100;
    }
    void scaling() {
        QFETCH(int, viewer);
        QFETCH(QString, name);
        QFETCH(int, natural);
        QFETCH(int, shown);
        MText* v = Make(viewer, 500);
        v->Show("t", QString("<p>above<img src='%1/%2'>below</p>").arg(data, name));
        QCOMPARE(v->Fragments().size(), 1);
        const QTextImageFormat f = v->Fragments().first().charFormat().toImageFormat();
        // UserProperty carries the natural width and stays 300 even where the shown width is 158,
        // so the picture can grow back after a resize.
        QCOMPARE(f.property(QTextFormat::UserProperty).toInt(), natural);
        QCOMPARE(f.quality(), 100);
        QCOMPARE(f.width(), double(shown));
        // JPEG does not keep the green exactly, and Run matches exactly, so only the PNG rows are
        // measured in pixels.
        if (name.endsWith(".png"))
            QCOMPARE(Run(v->viewport()->grab().toImage(), kGreen), OnScreen(v, shown));
    }

    void rescalesOnResize() {
        MText* v = Make(600, 500);
        // A visible widget handles resize() at once. While hidden, the event would be put off
        // until the widget is shown, and the checks right after it would see old widths.
        v->show();
        v->Show("t", QString("<p>above<img src='%1/wide.png'>below</p>").arg(data));
        QCOMPARE(Run(v->viewport()->grab().toImage(), kGreen), OnScreen(v, 300));
        v->resize(200, 500);
        QCOMPARE(v->Fragments().first().charFormat().toImageFormat().width(), 158.0);
        QCOMPARE(Run(v->viewport()->grab().toImage(), kGreen), OnScreen(v, 158));
        v->resize(700, 500);
        // 700 - 42 = 658 leaves room again. Back at 300, the width must have come from the natural
        // one and not from the 158 before.
        QCOMPARE(v->Fragments().first().charFormat().toImageFormat().width(), 300.0);
        QCOMPARE(Run(v->viewport()->grab().toImage(), kGreen), OnScreen(v, 300));
    }

    // The page shows pictures of the course's data folder only.
    void picturesOutsideRefused_data() {
        QTest::addColumn<QString>("src");
        QTest::newRow("absolute outside") << tmp.path() + "/course/outside.png";
        QTest::newRow("climbing out") << data + "/../outside.png";
        QTest::newRow("file url outside")
            << QUrl::fromLocalFile(tmp.path() + "/course/outside.png").toString();
        QTest::newRow("relative climbing") << "../outside.png";
        QTest::newRow("missing inside") << data + "/none.png";
    }
    void picturesOutsideRefused() {
        QFETCH(QString, src);
        MText* v = Make(600, 500);
        v->show();
        v->Show("t", QString("<p>a<img src='%1'>b</p>").arg(src));
        // A refused picture still has its fragment and so its place in the text; only its size is
        // missing.
        QCOMPARE(v->Fragments().size(), 1);
        const QTextImageFormat f = v->Fragments().first().charFormat().toImageFormat();
        QCOMPARE(f.property(QTextFormat::UserProperty).toInt(), 0);
        QVERIFY(!f.hasProperty(QTextFormat::ImageWidth));
        // Magenta occurs in outside.png alone, so one such pixel would show that the file had been
        // loaded.
        QCOMPARE(Run(v->viewport()->grab().toImage(), QColor(Qt::magenta)), 0);
    }

    void picturesInsideAccepted_data() {
        QTest::addColumn<QString>("src");
        QTest::newRow("absolute") << data + "/red.png";
        QTest::newRow("file url") << QUrl::fromLocalFile(data + "/red.png").toString();
        QTest::newRow("relative to the folder") << "red.png";
    }
    void picturesInsideAccepted() {
        QFETCH(QString, src);
        MText* v = Make(600, 500);
        v->show();
        v->Show("t", QString("<p>a<img src='%1'>b</p>").arg(src));
        QCOMPARE(
            v->Fragments().first().charFormat().toImageFormat().property(QTextFormat::UserProperty).toInt(),
            40);
        QCOMPARE(Run(v->viewport()->grab().toImage(), QColor(Qt::red)), OnScreen(v, 40));
    }

    void links_data() {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.org/page" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("mailto") << "mailto:someone@example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://example.org/x" << false;
        QTest::newRow("relative page") << "other.html" << false;
    }
    void links() {
        QFETCH(QString, href);
        QFETCH(bool, opened);
        // Takes file and ftp as well, so an address that should be refused would be counted if it
        // went out. It must exist before the click.
        OpenedUrls desktop({"http", "https", "mailto", "file", "ftp"});
        MText* v = Make(600, 400);
        v->show();
        // The click point is computed from the layout, so the window has to be on screen at its
        // final size first.
        QVERIFY(QTest::qWaitForWindowExposed(v));
        v->Show("t", QString("<p>see <a href='%1'>the link here</a> now</p>").arg(href));
        const QString before = v->toHtml();
        QSignalSpy clicked(v, &QTextBrowser::anchorClicked);
        const QPoint at = LinkPoint(v);
        QVERIFY(v->viewport()->rect().contains(at));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
        // The signal must come in all rows. An empty list afterwards then means a refusal and not
        // a click that missed.
        QTRY_COMPARE(clicked.size(), 1);
        QCOMPARE(desktop.urls.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(desktop.urls.first(), QUrl(href));
        // The page itself never follows a link.
        QCOMPARE(v->source(), QUrl());
        QCOMPARE(v->toHtml(), before);
    }
};

QTEST_MAIN(TestMText)
#include "tst_mtext.moc"
