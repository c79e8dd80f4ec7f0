/*
 * Holds WrapLabel against a plain QLabel with the same content and compares heightForWidth at many
 * widths. WrapLabel keeps earlier results, so the first test asks again for widths already
 * answered and the second changes text, font, margins and style between questions. Any change made
 * to one label must be made to the other, or the comparison means nothing.
 */
#include "widgets/WrapLabel.h"

#include <QFont>
#include <QtTest>

// The wrapped label of long lists gives the heights Qt's own label gives, and never an old one.
class TestWrapLabel : public QObject {
    Q_OBJECT

    static void Same(QLabel& label, bool rich) {
        // Only the reference is set up here. The WrapLabel is compared as constructed, so it has
        // to be rich text with word wrap from the start.
        label.setTextFormat(rich ? Qt::RichText : Qt::PlainText);
        label.setWordWrap(true);
    }

private Q_SLOTS:
    void heightsAreQtsOwn_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("paragraph")
            << QString("<p>Twelve weeks of <b>cooking</b> in lessons and checks. ").repeated(3);
        QTest::newRow("right to left")
            << QString::fromUtf8("<p>دورة في الطبخ خطوة بخطوة مع تمارين. ").repeated(3);
        // Without a space there is nowhere to wrap between words, so widths below the word's own
        // length are the interesting ones.
        QTest::newRow("one long word") << "<p>" + QString("w").repeated(120) + "</p>";
        QTest::newRow("empty") << QString();
        QTest::newRow("paragraphs") << "<p>one</p><p>two</p><ul><li>three</li></ul>";
        QTest::newRow("table") << "<table border=1><tr><td>cell one with words</td><td>two</td></tr></table>"
                                  "<p>after the table, a line of words to wrap</p>";
        QTest::newRow("justified")
            << QString("<p align=justify>words of every length, short and longer ones ").repeated(4);
        QTest::newRow("line height") << "<div style='line-height: 1.1;'>" +
                                            QString("a description in the list's own form ").repeated(5) +
                                            "</div>";
        // The picture cannot be loaded; its 120 by 40 still takes up room in the line and counts
        // towards the height.
        QTest::newRow("picture")
            << "<p>before <img width=120 height=40 src='nowhere.png'> after the picture</p>";
    }

    void heightsAreQtsOwn() {
        QFETCH(QString, text);
        WrapLabel label;
        QLabel reference;
        Same(reference, true);
        label.setText(text);
        reference.setText(text);
        // Each width twice: the second answer comes from what the label keeps.
        for (int round = 0; round < 2; ++round)
            for (int width : {40, 120, 285, 318, 600, 1000, 3, 7, 9, 11, 13, 17})
                QCOMPARE(label.heightForWidth(width), reference.heightForWidth(width));
        // Narrowing a little at a time, where the kept layout answers while no line breaks anew.
        for (int width = 330; width > 150; --width)
            QCOMPARE(label.heightForWidth(width), reference.heightForWidth(width));
        QCOMPARE(label.hasHeightForWidth(), reference.hasHeightForWidth());
        // Not compared with the reference: the hint is 0 by 0 even with a long text, so a layout
        // must get the height from heightForWidth.
        QCOMPARE(label.sizeHint(), QSize(0, 0));
    }

    void changesAreNotAnsweredFromOldHeights() {
        WrapLabel label;
        QLabel reference;
        Same(reference, true);
        // Each call also fills the label's kept heights for these three widths, so after the next
        // change an old answer would be at hand and would show up as a mismatch. A failing
        // QCOMPARE leaves only the lambda; the test goes on but is marked as failed.
        const auto check = [&] {
            for (int width : {80, 200, 320})
                QCOMPARE(label.heightForWidth(width), reference.heightForWidth(width));
        };
        label.setText("<p>short</p>");
        reference.setText("<p>short</p>");
        check();
        const QString longer =
            QString("<p>a text that needs several lines at any of these widths ").repeated(4);
        label.setText(longer);
        reference.setText(longer);
        check();
        QFont big = label.font();
        big.setPointSize(big.pointSize() * 2);
        label.setFont(big);
        reference.setFont(big);
        check();
        label.setContentsMargins(10, 4, 30, 6);
        reference.setContentsMargins(10, 4, 30, 6);
        check();
        label.setStyleSheet("font-size: 7pt");
        reference.setStyleSheet("font-size: 7pt");
        check();
        // Replaces the previous sheet: the 7pt font size goes and a border comes, so both the text
        // size and the room for it change in one step.
        label.setStyleSheet("border: 3px solid red");
        reference.setStyleSheet("border: 3px solid red");
        check();
        label.setMargin(5);
        reference.setMargin(5);
        label.setIndent(9);
        reference.setIndent(9);
        label.setAlignment(Qt::AlignRight | Qt::AlignTop);
        reference.setAlignment(Qt::AlignRight | Qt::AlignTop);
        check();
        // The contents margins alone: 10 + 30 across and 4 + 6 down. The text, border, margin and
        // indent add nothing.
        QCOMPARE(label.minimumSizeHint(), QSize(40, 10));
    }
};

QTEST_MAIN(TestWrapLabel)
#include "tst_wraplabel.moc"
