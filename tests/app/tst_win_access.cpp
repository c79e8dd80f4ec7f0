// What assistive technology and the keyboard get of the real window, page by page: every control
// on screen has an accessible name, the sliders read their values as the user reads them, and Tab
// goes through every control of the page exactly once.
#include "WinPlayback.h"
#include "WinWorld.h"
#include "app/Win.h"
#include "exams/BLoad.h"
#include "exams/MExam.h"
#include "library/SCourse.h"
#include "library/SCourses.h"
#include "library/SImport.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "playback/Decoder.h"
#include "settings/SSettings.h"
#include "support/Accessibility.h"
#include "ui/WFoot.h"
#include "ui/WGain.h"
#include "ui/WMain.h"
#include "ui/WRate.h"
#include "widgets/BButton.h"
#include "widgets/LTime.h"
#include "widgets/WSlider.h"

#include <QJsonArray>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

using namespace wintest;

namespace {

// Item ids are 24 hex digits. The course data holds them as text, while Content compares them
// after decoding to 12 bytes.
const char kText[] = "cccccccccccccccccccccccc";
const char kCheck[] = "dddddddddddddddddddddddd";

// The states Show can bring up. Exam and ExamRunning use the same item and differ in whether the
// start button has been pressed.
enum class Page { Courses, Adding, Course, Medium, Text, Exam, ExamRunning, Downloads, Settings };

// Finds the open course's content by widget type as well as by id, so an item present under
// another type also gives nullptr.
template <typename T> T* Content(Win& win, const char* hex) {
    for (T* c : win.Side()->course->findChildren<T*>())
        if (c->id == QByteArray::fromHex(hex))
            return c;
    return nullptr;
}

} // namespace

// Lets Page travel through the test tables by addColumn and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Page)

class TestWinAccess : public QObject {
    Q_OBJECT

    World world;

    // Brings `page` on screen in `win`; false when it does not come.
    bool Show(Win& win, Page page, Reports& reports) {
        WSide* side = win.Side();
        switch (page) {
        case Page::Courses:
            return QTest::qWaitFor([side] { return side->courses->isVisible(); }, Scaled(5000));
        case Page::Adding:
            side->Add();
            return side->adder->isVisible();
        case Page::Course:
            return OpenCourse(win);
        case Page::Medium:
            return PlayEntry(win, reports, "Clip", world.medium, 100) != nullptr;
        case Page::Text:
        case Page::Exam:
        case Page::ExamRunning: {
            // Text and exam are looked up in the course tree, so the course has to be open before
            // Content can find them.
            if (!OpenCourse(win))
                return false;
            // The two lookups return different pointer types, so one is cast to the base WContent
            // to give the conditional a common type.
            WContent* item = page == Page::Text ? static_cast<WContent*>(Content<WText>(win, kText))
                                                : Content<WExam>(win, kCheck);
            if (!item)
                return false;
            win.Start(item);
            if (page != Page::ExamRunning)
                return true;
            // The exam made in initTestCase is not an online one, so it runs as soon as the button
            // is pressed and needs no waiting here.
            win.Exam()->StartButton()->Press();
            return win.Exam()->Running();
        }
        case Page::Downloads: {
            if (!OpenCourse(win))
                return false;
            // The clip is put in the queue while its course is still open; the way to the
            // downloads then leads through the home page.
            Entry(win, "Clip")->Enqueue(0);
            side->Home();
            side->Download();
            return true;
        }
        case Page::Settings:
            side->Setting();
            return true;
        }
        return false;
    }

    // Shared by both page tests, so a page added here is checked for names and for Tab order
    // alike. It also needs a value in Page and a case in Show.
    void Pages() {
        QTest::addColumn<Page>("page");
        QTest::newRow("course list") << Page::Courses;
        QTest::newRow("adding a course") << Page::Adding;
        QTest::newRow("course tree") << Page::Course;
        QTest::newRow("playing medium") << Page::Medium;
        QTest::newRow("text") << Page::Text;
        QTest::newRow("exam") << Page::Exam;
        QTest::newRow("running exam") << Page::ExamRunning;
        QTest::newRow("downloads") << Page::Downloads;
        QTest::newRow("settings") << Page::Settings;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(world.Ready(), qPrintable(world.problem));
        // A text and an exam whose question and options are markup, ahead of the gating quiz.
        const QJsonObject text{{"type", "txt"}, {"_id", kText}, {"name", "Notes"},
                               {"stat", 1},     {"time", 1},    {"text", "<p>Read this first.</p>"}};
        // A time and a wait of 0 mean no time limit and no pause before a retake.
        const QJsonObject exam{
            {"type", "exm"},
            {"_id", kCheck},
            {"name", "Check"},
            {"stat", 1},
            {"exam", QJsonObject{{"mark", 50}, {"time", 0}, {"wait", 0}}},
            {"items", QJsonArray{QJsonObject{{"_id", "dddddddddddddddddddddd01"},
                                             {"desc", "Pick <b>one</b>"},
                                             {"opts", QJsonArray{"<b>bold</b> choice", "plain choice"}}}}}};
        // When this fails, Qt Test skips the test functions, so none of them runs against a course
        // without the two items.
        QVERIFY(world.InsertItems(2, {text, exam}, 4250));
    }

    void cleanupTestCase() { world.sim.reset(); }

    void everyControlHasAName_data() { Pages(); }
    void everyControlHasAName() {
        QFETCH(Page, page);
        Win win;
        Reports reports(win.GetEngine());
        QVERIFY(Show(win, page, reports));
        // Guards the check below: with no controls found, the list of unnamed ones would be empty
        // too.
        QVERIFY(access::Controls(&win) > 0);
        const QStringList unnamed = access::Unnamed(&win);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join("\n")));
        QCOMPARE(access::Name(win.Main()), QString("Player"));
        // Hidden panes stay in the widget tree, so each one is asked for its visibility before its
        // name counts.
        for (WPane* pane : win.Side()->findChildren<WPane*>())
            if (pane->isVisible())
                QVERIFY2(!access::Name(pane).isEmpty(), pane->metaObject()->className());
    }

    void tabReachesEveryControlOnce_data() { Pages(); }
    void tabReachesEveryControlOnce() {
        QFETCH(Page, page);
        Win win;
        Reports reports(win.GetEngine());
        QVERIFY(Show(win, page, reports));
        win.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win));
        // Starts the walk from the window itself, wherever Show has left the focus.
        win.setFocus();
        const QList<QWidget*> stops = access::TabStops(&win);
        QVERIFY(!stops.isEmpty());
        // The number of steps grows with the page and covers more than one round: 5 stops give 20.
        // A control met twice can then show up in the cycle.
        const QList<QWidget*> cycle = access::TabCycle(&win, 2 * stops.size() + 10);
        const QStringList missed = access::NotOnce(&win, cycle);
        QVERIFY2(missed.isEmpty(), qPrintable(missed.join("\n")));
    }

    // The exam's options read as their text, markup taken off, in the order of the question.
    void examOptionsReadAsPlainText() {
        Win win;
        Reports reports(win.GetEngine());
        QVERIFY(Show(win, Page::ExamRunning, reports));
        QStringList names;
        for (QRadioButton* radio : win.Exam()->findChildren<QRadioButton*>())
            names << access::Name(radio);
        // Sorted so that the comparison does not depend on the order in which findChildren meets
        // the buttons.
        names.sort();
        QCOMPARE(names, (QStringList{"bold choice", "plain choice"}));
    }

    void sliderValuesReadAsShown_data() {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // Positions are seconds: 65 is 1:05, and the duration of 125 set by the test is 2:05.
        QTest::newRow("position") << "position" << 65 << "1:05/2:05";
        QTest::newRow("position at the start") << "position" << 0 << "0:00/2:05";
        QTest::newRow("volume") << "volume" << 30 << "30%";
        QTest::newRow("silent") << "volume" << 0 << "0%";
        // Both rate rows fit 0.5 plus a tenth for each slider step: 10 gives 1.5 and 5 gives 1.0.
        QTest::newRow("rate") << "rate" << 10 << "1.5x";
        QTest::newRow("normal rate") << "rate" << 5 << "1.0x";
    }
    void sliderValuesReadAsShown() {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(QString, text);
        WFoot foot;
        foot.Time()->SetDuration(125);
        // QSlider clamps setValue to its maximum, so the range is set to the duration before a
        // value is chosen.
        foot.Position()->setMaximum(125);
        QSlider* s = slider == "position" ? static_cast<QSlider*>(foot.Position())
                     : slider == "volume" ? static_cast<QSlider*>(foot.Gain()->Slider())
                                          : static_cast<QSlider*>(foot.Rate()->Slider());
        s->setValue(value);
        QCOMPARE(access::ValueText(s), text);
        QVERIFY(!access::Name(s).isEmpty());
    }

    void playButtonIsNamedByWhatItDoes() {
        WFoot foot;
        QCOMPARE(access::Name(foot.Play()), QString("Play"));
        // Goes to playing and back, so a name that changes once and then sticks fails as well.
        foot.ShowPlaying(true);
        QCOMPARE(access::Name(foot.Play()), QString("Pause"));
        foot.ShowPlaying(false);
        QCOMPARE(access::Name(foot.Play()), QString("Play"));
    }

    // A button Tab has reached takes Enter and Space itself; the window's keys stay for the rest.
    void focusedButtonTakesEnterAndSpace_data() {
        QTest::addColumn<int>("key");
        // Key_Return is the main Enter key; the one on the number pad has a code of its own.
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    void focusedButtonTakesEnterAndSpace() {
        QFETCH(int, key);
        Win win;
        win.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&win));
        win.setFocus();
        // Proves that the focus starts on the window, so the key pressed later works because the
        // button has taken the focus.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&win));
        WSide* side = win.Side();
        QVERIFY(QTest::qWaitFor([side] { return side->courses->isVisible(); }, Scaled(5000)));
        QPushButton* add = side->courses->add;
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key(key));
        QVERIFY(side->adder->isVisible());
        // The key has to stop at the button: had the window acted on it too, it could have gone to
        // full screen.
        QVERIFY(!win.isFullScreen());
    }
};

// Supplies main with a QApplication. The moc output is included below because the class with
// Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestWinAccess)
#include "tst_win_access.moc"
