/*
 * Drives the player's small controls as a user would and checks what they show: time label, seek
 * slider, volume and rate controls, flat button, icon engine and loading spinner. Painting is
 * tested by rendering a widget into an image filled with a known colour and reading single pixels
 * back, so the expected columns, rows and angles depend on the fixed sizes set in each test. Input
 * arrives as synthetic events sent straight to the widget, which keeps the results independent of
 * the real cursor. Most cases are table rows with boundary values, and the look of the application
 * is applied once before the first of them.
 */
#include "app/Main.h"
#include "ui/WGain.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/LTime.h"
#include "widgets/SVGIconEngine.h"
#include "widgets/WLoad.h"
#include "widgets/WSlider.h"

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>
#include <QtTest>

#include <cmath>

// Needed for Chapters to serve as a column type in the data tables; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Chapters)

namespace {

// What the slider painted, over a sentinel colour that stands for "not painted".
const QColor kNothing(255, 0, 255);

// DrawChildren without DrawWindowBackground keeps Qt from filling the background first, so pixels
// the widget leaves alone still hold kNothing. The widget need not be shown for this.
QImage Render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(kNothing);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Delivers one mouse event synchronously. buttons is the state after the event, so a release
// passes NoButton; a move has no causing button, as Qt expects.
void Press(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, widget->mapToGlobal(pos),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

// Opacity of one pixel of the icon drawn at 24 by 24, with the point given in those pixels.
int Alpha(const QIcon& icon, QPoint at) {
    return qAlpha(icon.pixmap(24, 24).toImage().pixel(at));
}

} // namespace

// The slots are independent of each other: each builds its own widgets, and a slot ending in _data
// fills the table for the one it is named after.
class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Has to run before any test creates a widget, since colours, sizes and style are compared
    // below.
    void initTestCase() { Main::Look(*qApp); }

    // The rows sit on both sides of each change of format: 59 and 60 s, 599 and 600 s, 3599 and
    // 3600 s. The duration alone decides the format, and the position is written in it too, so 61
    // s of an hour reads 0:01:01.
    void timeText_data() {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("remaining");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("59 s at start") << 59 << 0 << false << "ss"
                                       << "00/59";
        QTest::newRow("60 s at start") << 60 << 0 << false << "m:ss"
                                       << "0:00/1:00";
        QTest::newRow("599 s") << 599 << 65 << false << "m:ss"
                               << "1:05/9:59";
        QTest::newRow("600 s") << 600 << 0 << false << "mm:ss"
                               << "00:00/10:00";
        QTest::newRow("3599 s") << 3599 << 3598 << false << "mm:ss"
                                << "59:58/59:59";
        QTest::newRow("3600 s") << 3600 << 61 << false << "h:mm:ss"
                                << "0:01:01/1:00:00";
        // 70 - 10 leaves 60 s, shown as -1:00 while the total stays as it is.
        QTest::newRow("remaining") << 70 << 10 << true << "m:ss"
                                   << "-1:00/1:10";
        // The minus sign stays even when nothing remains.
        QTest::newRow("remaining at end") << 59 << 59 << true << "ss"
                                          << "-00/59";
        // 90000 s is more than the 86400 s of a day, so no total follows the slash, though the
        // position is still shown.
        QTest::newRow("a day is no time of day") << 90000 << 10 << false << "h:mm:ss"
                                                 << "0:00:10/";
    }
    void timeText() {
        QFETCH(int, duration);
        QFETCH(int, position);
        QFETCH(bool, remaining);
        LTime time;
        QCOMPARE(time.text(), QString("00:00:00"));
        QCOMPARE(time.size(), QSize(110, 18));
        time.SetDuration(duration);
        QTEST(time.Format(), "format");
        // A release alone flips the display. It comes before Playing(), so the mode must hold for
        // positions that arrive later.
        if (remaining)
            QTest::mouseRelease(&time, Qt::LeftButton);
        time.Playing(position);
        QTEST(time.text(), "text");
    }

    // The text must change at the click itself, with no further Playing() call, so the label has
    // to remember the last position.
    void timeClickFlips() {
        LTime time;
        time.SetDuration(70);
        time.Playing(10);
        QCOMPARE(time.text(), QString("0:10/1:10"));
        QTest::mouseClick(&time, Qt::LeftButton);
        QCOMPARE(time.text(), QString("-1:00/1:10"));
        QTest::mouseClick(&time, Qt::LeftButton);
        QCOMPARE(time.text(), QString("0:10/1:10"));
    }

    // Each row: the slider's state and, for some columns of the bar, the colour expected there
    // ("t" track, "b" buffered, "p" played, "-" nothing).
    void sliderPaint_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<double>("buffered");
        QTest::addColumn<Chapters>("chapters");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QString>("expected");
        // The slider is 200 pixels wide, so with a maximum of 100 each unit takes two pixels:
        // value 25 plays columns 0 to 49, half buffered reaches column 99, and the track begins at
        // 100.
        QTest::newRow("played, buffered, track")
            << 25 << 100 << 0.5 << Chapters{} << QList<int>{0, 49, 50, 99, 100, 199} << "ppbbtt";
        // The gap lies one pixel before and one pixel at the chapter's start; for a start of 0
        // just column 0 falls inside the bar.
        QTest::newRow("chapter at 0 leaves pixel 0")
            << 0 << 100 << 1.0 << Chapters{{"Start", 0}} << QList<int>{0, 1, 199} << "-bb";
        // Chapter B starts at 50 * 200 / 100 = 100, which leaves columns 99 and 100 empty.
        QTest::newRow("chapter gap of two pixels")
            << 100 << 100 << 1.0 << Chapters{{"A", 0}, {"B", 50}} << QList<int>{98, 99, 100, 101} << "p--p";
        // Played ends at column 20 and buffered at 150; the gap at 99 and 100 cuts through the
        // buffered colour without shifting either end.
        QTest::newRow("gap inside the buffered part")
            << 10 << 100 << 0.75 << Chapters{{"B", 50}} << QList<int>{19, 20, 98, 99, 100, 101, 149, 150, 199}
            << "pbb--bbtt";
        // An empty range must not lead to a division by zero.
        QTest::newRow("maximum 0 counts as 1") << 0 << 0 << 0.0 << Chapters{} << QList<int>{0, 199} << "tt";
    }
    void sliderPaint() {
        QFETCH(int, value);
        QFETCH(int, maximum);
        QFETCH(double, buffered);
        QFETCH(Chapters, chapters);
        QFETCH(QList<int>, columns);
        QFETCH(QString, expected);
        WSlider slider;
        slider.setFixedSize(200, 12);
        // The range goes first: a new slider ends at 99 and would cut a value of 100 down to that.
        slider.setRange(0, maximum);
        slider.setValue(value);
        slider.SetBuffered(buffered);
        // The slider is given a pointer, so the list has to stay in scope until the rendering is
        // done.
        slider.SetChapters(&chapters);
        const QImage image = Render(slider);
        for (int i = 0; i < columns.size(); ++i) {
            const QColor want = expected[i] == 't'   ? WSlider::track
                                : expected[i] == 'b' ? WSlider::loaded
                                : expected[i] == 'p' ? WSlider::played
                                                     : kNothing;
            // The two middle rows, 5 and 6, must agree. The message names column, row and both
            // colours, since a bare failure would not tell which pixel was wrong.
            for (int y : {12 / 2 - 1, 12 / 2})
                QVERIFY2(QColor(image.pixel(columns[i], y)) == want,
                         qPrintable(QString("column %1 row %2 is %3, want %4")
                                        .arg(columns[i])
                                        .arg(y)
                                        .arg(QColor(image.pixel(columns[i], y)).name(), want.name())));
        }
        // The bar is two rows high.
        QCOMPARE(QColor(image.pixel(columns.last(), 12 / 2 - 2)), kNothing);
        QCOMPARE(QColor(image.pixel(columns.last(), 12 / 2 + 1)), kNothing);
    }

    void sliderClick_data() {
        QTest::addColumn<double>("buffered");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("value");
        QTest::newRow("beyond the buffered part") << 0.5 << 160 << 0;
        // Half of 200 pixels is column 100, and that column already counts as outside: the
        // buffered end is exclusive.
        QTest::newRow("just past the buffered end") << 0.5 << 100 << 0;
        // Column 60 of 200 on a range of 100 gives 30. In the rejected rows the value keeps its
        // initial 0.
        QTest::newRow("inside the buffered part") << 0.5 << 60 << 30;
        QTest::newRow("fully buffered") << 1.0 << 160 << 80;
    }
    void sliderClick() {
        QFETCH(double, buffered);
        QFETCH(int, x);
        WSlider slider;
        slider.setFixedSize(200, 12);
        slider.setRange(0, 100);
        // Without tracking, value() changes when the button is released, while sliderPosition()
        // follows the mouse.
        slider.setTracking(false);
        slider.SetBuffered(buffered);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 6));
        QTEST(slider.value(), "value");
    }

    // A drag past the buffered end is held there but not ended: moving back has to pick up the
    // mouse again, and the release then commits the position.
    void sliderDragStopsAtBuffered() {
        WSlider slider;
        slider.setFixedSize(200, 12);
        slider.setRange(0, 100);
        slider.setTracking(false);
        slider.SetBuffered(0.5);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        Press(&slider, QEvent::MouseButtonPress, QPoint(40, 6), Qt::LeftButton);
        QCOMPARE(slider.sliderPosition(), 20);
        // Column 180 would be 90; the handle must stop near 50, and the range below leaves room
        // for rounding.
        Press(&slider, QEvent::MouseMove, QPoint(180, 6), Qt::LeftButton);
        QVERIFY2(slider.sliderPosition() >= 48 && slider.sliderPosition() <= 50,
                 qPrintable(QString::number(slider.sliderPosition())));
        Press(&slider, QEvent::MouseMove, QPoint(70, 6), Qt::LeftButton);
        QCOMPARE(slider.sliderPosition(), 35);
        // Until this release the drag had changed sliderPosition() alone; now value() takes over
        // the 35.
        Press(&slider, QEvent::MouseButtonRelease, QPoint(70, 6), Qt::NoButton);
        QCOMPARE(slider.value(), 35);
    }

    void sliderTooltip_data() {
        QTest::addColumn<Chapters>("chapters");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("tip");
        // Width 202: a chapter counts from start * 200 / 100 on.
        const Chapters three{{"Intro", 0}, {"Middle", 50}, {"End", 80}};
        QTest::newRow("first") << three << 10 << "Intro";
        // 50 * 200 / 100 = 100, so a chapter includes its first column. The third starts at 160,
        // which leaves 159 to the second.
        QTest::newRow("second at its start") << three << 100 << "Middle";
        QTest::newRow("just before the third") << three << 159 << "Middle";
        QTest::newRow("third") << three << 170 << "End";
        // Before the first chapter the tip is a single space. Qt treats an empty text as a request
        // to hide the tip, so the two cases differ.
        QTest::newRow("before any chapter") << Chapters{{"Later", 50}} << 10 << " ";
    }
    void sliderTooltip() {
        QFETCH(Chapters, chapters);
        QFETCH(int, x);
        WSlider slider;
        slider.setFixedSize(202, 12);
        slider.setRange(0, 100);
        slider.SetChapters(&chapters);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        // Sending the help event directly avoids waiting for the hover delay.
        QHelpEvent help(QEvent::ToolTip, QPoint(x, 6), slider.mapToGlobal(QPoint(x, 6)));
        QVERIFY(QApplication::sendEvent(&slider, &help));
        QTEST(QToolTip::text(), "tip");
        // The tooltip belongs to the whole application, so it is dismissed before the next row.
        QToolTip::hideText();
    }

    // An empty list gives no tip at all, unlike a list whose first chapter has not started, which
    // gives a space.
    void sliderWithoutChaptersHasNoTip() {
        WSlider slider;
        slider.setFixedSize(202, 12);
        slider.setRange(0, 100);
        Chapters none;
        slider.SetChapters(&none);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(50, 6), slider.mapToGlobal(QPoint(50, 6)));
        QApplication::sendEvent(&slider, &help);
        QCOMPARE(QToolTip::text(), QString());
    }

    void mute_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("30 mutes") << 30 << 0;
        // Unmuting goes to a fixed 50, whatever the level was earlier.
        QTest::newRow("0 unmutes to 50") << 0 << 50;
        QTest::newRow("100 mutes") << 100 << 0;
    }
    void mute() {
        QFETCH(int, before);
        WGain gain;
        gain.Slider()->setValue(before);
        QTest::mouseClick(gain.Button(), Qt::LeftButton);
        QTEST(gain.Slider()->value(), "after");
    }

    // Starts from 30 so that a remembered level would be told apart from the fixed 50.
    void muteForgetsTheLevel() {
        WGain gain;
        gain.Slider()->setValue(30);
        gain.Toggle();
        QCOMPARE(gain.Slider()->value(), 0);
        gain.Toggle();
        QCOMPARE(gain.Slider()->value(), 50);
    }

    // For values above 0 the small wave gets value / 50 and the large one value / 50 - 1, so 30
    // gives 0.6 and -0.4, and 75 gives 1.5 and 0.5. Results outside 0 to 1 are written as they
    // are: negative ones draw nothing, those above 1 draw fully opaque.
    void volumeIcon_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("small");
        QTest::addColumn<QString>("large");
        QTest::addColumn<bool>("smallShows");
        QTest::addColumn<bool>("largeShows");
        // The formula would give 0 for the small wave here, but mute writes -1 for both.
        QTest::newRow("0") << 0 << "opacity: -1;"
                           << "opacity: -1;" << false << false;
        QTest::newRow("30") << 30 << "opacity: 0.6;"
                            << "opacity: -0.4;" << true << false;
        QTest::newRow("50") << 50 << "opacity: 1;"
                            << "opacity: 0;" << true << false;
        QTest::newRow("75") << 75 << "opacity: 1.5;"
                            << "opacity: 0.5;" << true << true;
        QTest::newRow("100") << 100 << "opacity: 2;"
                             << "opacity: 1;" << true << true;
    }
    void volumeIcon() {
        QFETCH(int, value);
        QFETCH(QString, small);
        QFETCH(QString, large);
        QFETCH(bool, smallShows);
        QFETCH(bool, largeShows);
        QFile file(":/img/volume.svg");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString original = QString::fromUtf8(file.readAll());
        WGain gain;
        const QString icon = QString::fromUtf8(gain.Icon(value));
        // The two waves are the only places that change.
        const int smallAt = original.indexOf("opacity: 1;");
        const int largeAt = original.indexOf("opacity: 0;");
        QVERIFY(smallAt > 0 && largeAt > smallAt);
        // With exactly two opacity entries in the picture, the full comparison below proves that
        // everything else stays untouched.
        QCOMPARE(original.count("opacity:"), 2);
        QString expected = original;
        expected.replace(smallAt, 11, small);
        // 11 is the length of "opacity: 1;". The first replacement may have changed the length of
        // the text, so the second position moves along: "opacity: 0.6;" has 13 characters and
        // shifts it by 2.
        expected.replace(largeAt + small.size() - 11, 11, large);
        QCOMPARE(icon, expected);

        // Setting a slider to the value it already has emits no signal, so it is moved away first
        // to make sure the button's icon gets updated.
        gain.Slider()->setValue(value == 50 ? 49 : 50);
        gain.Slider()->setValue(value);
        const QIcon shown = gain.Button()->icon();
        // The rightmost points of the small (x 16) and the large (x 20) wave on the middle row: clear
        // when the wave is off, at least a quarter opaque when it shows.
        const int smallAlpha = Alpha(shown, QPoint(16, 12));
        const int largeAlpha = Alpha(shown, QPoint(20, 12));
        QCOMPARE(smallAlpha > 0, smallShows);
        QCOMPARE(largeAlpha > 0, largeShows);
        QVERIFY(!smallShows || smallAlpha > 64);
        QVERIFY(!largeShows || largeAlpha > 64);
    }

    void hover_data() {
        QTest::addColumn<bool>("rate");
        QTest::addColumn<int>("narrow");
        QTest::newRow("volume") << false << 42;
        QTest::newRow("rate") << true << 36;
    }
    void hover() {
        QFETCH(bool, rate);
        QFETCH(int, narrow);
        QWidget window;
        // The window owns the control and deletes it. The cast gives both branches of the
        // conditional a common type.
        QWidget* control = rate ? static_cast<QWidget*>(new WRate(&window)) : new WGain(&window);
        WSlider* slider =
            rate ? static_cast<WRate*>(control)->Slider() : static_cast<WGain*>(control)->Slider();
        // isVisible() is false for any child of a hidden window, so without this the check that
        // the slider is hidden would prove nothing.
        window.show();
        QCOMPARE(control->width(), narrow);
        QVERIFY(!slider->isVisible());
        // Entering widens either control to 170 and reveals its slider; leaving must restore both,
        // which is why width and visibility are checked three times.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(control, &enter);
        QCOMPARE(control->width(), 170);
        QVERIFY(slider->isVisible());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(control, &leave);
        QCOMPARE(control->width(), narrow);
        QVERIFY(!slider->isVisible());
    }

    void rateControl() {
        WRate rate;
        QCOMPARE(rate.size(), QSize(36, 40));
        QCOMPARE(rate.Slider()->minimum(), 0);
        QCOMPARE(rate.Slider()->maximum(), 35);
        QCOMPARE(rate.Slider()->value(), 5);
        QCOMPARE(rate.Label()->text(), QString("1.0x"));
        QCOMPARE(rate.Label()->size(), QSize(36, 16));
        // WSlider ignores clicks beyond its buffered part, so a slider that selects a rate has to
        // count as fully buffered to be usable over its whole length.
        QCOMPARE(rate.Slider()->Buffered(), 1.0);
    }

    void button_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("sheet");
        // A height of 0 means as high as wide, and a padding of 0 leaves the style sheet empty.
        QTest::newRow("square, no padding") << 0 << 0 << QSize(30, 30) << "";
        QTest::newRow("padded") << 42 << 14 << QSize(30, 42) << "QPushButton {padding-bottom: 14}";
    }
    void button() {
        QFETCH(int, height);
        QFETCH(int, padding);
        BButton button("play", "Tip", 20, 30, height, padding);
        QTEST(button.size(), "size");
        // Equal limits keep a layout from stretching or squeezing the button.
        QCOMPARE(button.minimumSize(), button.maximumSize());
        QTEST(button.styleSheet(), "sheet");
        QCOMPARE(button.toolTip(), QString("Tip"));
        QCOMPARE(button.iconSize(), QSize(20, 20));
        QVERIFY(button.isFlat());
        // Tab reaches it, a click does not take the focus from the window's keys; it reads as its tip.
        QCOMPARE(button.focusPolicy(), Qt::TabFocus);
        QCOMPARE(button.accessibleName(), QString("Tip"));
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        // The icon is the named picture: the play triangle is white in the middle, clear in a corner.
        const QImage icon = button.icon().pixmap(24, 24).toImage();
        QCOMPARE(QColor(icon.pixel(12, 12)), QColor(Qt::white));
        QCOMPARE(qAlpha(icon.pixel(1, 1)), 0);
    }

    void iconEngine() {
        QFile file(":/img/pause.svg");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // QIcon takes ownership of the engine; the raw pointer stays usable for as long as icon
        // lives.
        auto* engine = new SVGIconEngine(file.readAll());
        QIcon icon(engine);
        const QPixmap pixmap = icon.pixmap(QSize(48, 48));
        QCOMPARE(pixmap.size(), QSize(48, 48));
        const QImage image = pixmap.toImage();
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(2, 2)), 0);                   // transparent outside the bars
        QCOMPARE(QColor(image.pixel(16, 24)), QColor(Qt::white)); // inside the left bar
        QCOMPARE(qAlpha(image.pixel(24, 24)), 0);                 // between the bars
        // A clone belongs to the caller, hence the unique_ptr. It must carry the same picture
        // data, since Qt clones the engine when a shared icon detaches.
        std::unique_ptr<QIconEngine> copy(engine->clone());
        QCOMPARE(static_cast<SVGIconEngine*>(copy.get())->Bytes(), engine->Bytes());
    }

    void spinnerShowAndStop() {
        QWidget window;
        auto* spinner = new WLoad(&window, 80, 9, 14, QColor("#440099"));
        window.show();
        QCOMPARE(spinner->size(), QSize(91, 91));
        // A child created before its window is shown would normally appear with it, so the spinner
        // has to hide itself explicitly.
        QVERIFY(!spinner->isVisible());
        spinner->Show(0.25);
        QVERIFY(spinner->isVisible());
        QCOMPARE(spinner->Animation()->state(), QAbstractAnimation::Running);
        // -1 makes the animation repeat until it is stopped.
        QCOMPARE(spinner->Animation()->loopCount(), -1);
        QCOMPARE(spinner->Animation()->duration(), 2000);
        QCOMPARE(spinner->UpdateRect(), QRect(0, 0, 91, 91));
        // A progress of 1 means finished: the spinner hides and its animation stops, so it does
        // not go on running unseen, while the value itself is kept.
        spinner->Show(1);
        QVERIFY(!spinner->isVisible());
        QCOMPARE(spinner->Animation()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(spinner->Progress(), 1.0);
    }

    // The arc at a phase, with the clock at 0: which directions from the centre it covers.
    void spinnerArc_data() {
        QTest::addColumn<double>("phase");
        QTest::addColumn<QList<int>>("covered"); // degrees, counter-clockwise from 3 o'clock
        QTest::addColumn<QList<int>>("uncovered");
        // Clockwise is negative here, so the arc runs from 0 to -45 and the samples lie inside it
        // and beyond both ends.
        QTest::newRow("start: 45 degrees clockwise from 0")
            << 0.0 << QList<int>{-10, -35} << QList<int>{10, 90, -60};
        // The arc now spans 315 degrees; -170 is the same direction as 190 and lies just past the
        // open part.
        QTest::newRow("widest: all but 135..180")
            << 1.0 << QList<int>{0, 90, 120, -90, -170} << QList<int>{150, 165};
        // -720 is two full turns, so the last phase looks like the first and the loop repeats
        // without a jump.
        QTest::newRow("end: 45 degrees clockwise from -720")
            << 2.0 << QList<int>{-10, -35} << QList<int>{10, -60};
    }
    void spinnerArc() {
        QFETCH(double, phase);
        QFETCH(QList<int>, covered);
        QFETCH(QList<int>, uncovered);
        WLoad spinner(nullptr, 80, 9, 14, QColor("#440099"));
        // Sets the phase directly without starting the animation, so the picture does not depend
        // on timing.
        spinner.Animate(phase);
        QCOMPARE(spinner.Phase(), phase);
        QImage image(spinner.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        spinner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QPointF centre(45, 45);
        // Samples a point at radius 40 around the centre. The sine is subtracted because image
        // rows grow downwards: 90 degrees gives (45, 5), the top.
        auto at = [&](int degrees) {
            const double a = degrees * M_PI / 180;
            return image.pixelColor(
                QPointF(centre.x() + 40 * std::cos(a), centre.y() - 40 * std::sin(a)).toPoint());
        };
        // The pen's blue is 0x99, or 153; the limits leave room for smoothed edges. All sample
        // angles keep at least 10 degrees from the ends of the arc, so rounding there cannot tip a
        // result.
        for (int d : covered)
            QVERIFY2(at(d).alpha() > 200 && at(d).blue() > 100, qPrintable(QString("%1 degrees").arg(d)));
        for (int d : uncovered)
            QVERIFY2(at(d).alpha() == 0, qPrintable(QString("%1 degrees").arg(d)));
    }

    void spinnerPercent_data() {
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("text");
        QTest::newRow("0 shows no number") << 0.0 << false;
        QTest::newRow("0.42 shows 42%") << 0.42 << true;
    }
    void spinnerPercent() {
        QFETCH(double, progress);
        QFETCH(bool, text);
        QWidget window;
        auto* spinner = new WLoad(&window, 80, 9, 14, QColor("#440099"));
        window.show();
        spinner->Show(progress);
        // Stops the arc from moving but leaves the spinner visible with its progress, so the
        // number can still be rendered.
        spinner->Animation()->stop();
        QImage image(spinner->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        spinner->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int white = 0;
        // The rectangle surrounds the centre and stays inside the arc's radius of 40. Counting
        // fully opaque white ignores the smoothed edges of the digits, and more than 10 such
        // pixels count as text.
        for (int y = 30; y < 60; ++y)
            for (int x = 20; x < 70; ++x)
                white += QColor(image.pixel(x, y)) == QColor(Qt::white) && qAlpha(image.pixel(x, y)) == 255;
        QCOMPARE(white > 10, text);
    }
};

// Widgets need a full QApplication, so unlike a test without a GUI this one needs a platform
// plugin to run.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
