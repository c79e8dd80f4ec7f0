// What the player area shows, decided by the screen state alone: real views on the offscreen
// platform, a running exam that keeps the area, and update notices held back until it ends.
#include "WinWorld.h"
#include "app/CourseSession.h"
#include "app/Screen.h"
#include "app/ServiceClient.h"
#include "base/Failure.h"
#include "exams/BLoad.h"
#include "exams/MExam.h"
#include "exams/WQuestion.h"
#include "library/MImage.h"
#include "library/MText.h"
#include "library/WContent.h"
#include "ui/MError.h"
#include "ui/WMain.h"
#include "widgets/WLogo.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QJsonArray>
#include <QLabel>
#include <QSqlError>
#include <QtTest>

using namespace wintest;

namespace {

// Question ids are the question's number in hex, padded to 24 digits: question 1 gets 23 zeros and
// a 1, question 10 ends in "0a". The exam's id doubles as its name.
QJsonObject ExamItem(const char* id, int questions) {
    QJsonArray items;
    for (int n = 1; n <= questions; ++n)
        items.append(QJsonObject{{"_id", QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0'))},
                                 {"desc", QStringLiteral("question %1").arg(n)},
                                 {"opts", QJsonArray{"right", "wrong"}}});
    return QJsonObject{{"type", "exm"},         {"_id", id},     {"name", id}, {"stat", 1},
                       {"exam", QJsonObject()}, {"items", items}};
}

} // namespace

// The world is set up once for all tests, while the views, the screen and the items are made anew
// for each. The plain pointers refer to objects created under `window`, which owns them as their
// Qt ancestor.
class TestScreen : public QObject {
    Q_OBJECT

    World world;
    // The course session holds a pointer to the service client and the exam view one to the course
    // session. Members are destroyed in reverse order, so the window goes first and the client
    // last.
    std::unique_ptr<ServiceClient> service;
    std::unique_ptr<CourseSession> course;
    std::unique_ptr<QWidget> window;
    WMain* main = nullptr;
    MExam* exam = nullptr;
    Screen* screen = nullptr;
    WExam* one = nullptr;
    WExam* two = nullptr;
    WText* text = nullptr;
    // How often the screen has asked for the side panel to be hidden, counted by the callback
    // given to it in init.
    int sideHidden = 0;

    // Leaves `item` running with its first question answered, the state in which the screen has to
    // refuse other views.
    void Begin(WExam* item) {
        QVERIFY(screen->Exam(item, QString()));
        QTest::mouseClick(exam->StartButton(), Qt::LeftButton);
        QVERIFY(exam->Running());
        // With the timer stopped, no tick can change the exam while a test looks at the screen; it
        // runs until End.
        exam->ExamTimer()->stop();
        // Button 1 is the answer aRunningExamKeepsTheArea later reads back through Chosen.
        exam->QuestionList().at(0)->group->button(1)->click();
    }

    void End() {
        QTest::mouseClick(exam->EndButton(), Qt::LeftButton);
        QVERIFY(!exam->Running());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(world.Ready(), qPrintable(world.problem)); }

    void cleanupTestCase() { world.sim.reset(); }

    void init() {
        service = std::make_unique<ServiceClient>();
        // The callback returns false for whatever error it gets, so the session treats none as a
        // database failure.
        course = std::make_unique<CourseSession>(service.get(), [](const QSqlError&) { return false; });
        window = std::make_unique<QWidget>();
        window->resize(800, 500);
        main = new WMain(window.get());
        main->resize(800, 500);
        auto* picture = new MImage(main);
        auto* viewer = new MText(main);
        exam = new MExam(course.get(), main);
        // The three views are children of `main` and are handed to it before the screen that
        // switches between them is made.
        main->Init(picture, viewer, exam);
        sideHidden = 0;
        screen = new Screen(
            main, picture, viewer, exam, [this] { ++sideHidden; }, window.get());
        // Stands in for the side panel's tree as the items' parent, apart from the player area, so
        // that switching views does not touch them.
        auto* tree = new QWidget(window.get());
        one = new WExam(1, ExamItem("e10000000000000000000001", 2), nullptr, nullptr, QJsonArray(), tree);
        two = new WExam(2, ExamItem("e20000000000000000000002", 2), nullptr, nullptr, QJsonArray(), tree);
        text = new WText(3, QJsonObject{{"type", "txt"}, {"name", "t"}, {"text", "<p>text</p>"}}, nullptr,
                         nullptr, QDir(world.Path()), tree);
        // isVisible is true only when the ancestors are shown as well, so without this every
        // visibility check for a view would fail.
        window->show();
    }

    // Takes the views down while the course session the exam view points to still exists.
    void cleanup() { window.reset(); }

    // Goes from text to exam, failure and logo, and checks at each change that the new view is
    // visible and the one before it is hidden.
    void eachStateShowsItsView() {
        QVERIFY(screen->Text(text));
        QCOMPARE(screen->State(), Screen::Shows::Text);
        QVERIFY(main->Text()->isVisible());
        QVERIFY(screen->Exam(one, QString()));
        QCOMPARE(screen->State(), Screen::Shows::Exam);
        QVERIFY(exam->isVisible());
        QVERIFY(!main->Text()->isVisible());
        QVERIFY(screen->Failure(failure::FileRead, 2, QString()));
        QVERIFY(main->Error()->isVisible());
        QVERIFY(!exam->isVisible());
        QVERIFY(screen->Logo());
        QCOMPARE(screen->State(), Screen::Shows::Logo);
        QVERIFY(main->Logo()->isVisible());
        QVERIFY(!main->Error()->isVisible());
    }

    // While the exam runs nothing else takes the area; it keeps its answers.
    void aRunningExamKeepsTheArea() {
        Begin(one);
        QCOMPARE(screen->RunningExam(), one);
        QVERIFY(!screen->Logo());
        QVERIFY(!screen->Picture(QString()));
        QVERIFY(!screen->Medium());
        QVERIFY(!screen->Text(text));
        QVERIFY(!screen->Failure(failure::FileRead, 2, QString()));
        QVERIFY(!screen->Exam(two, QString()));
        // Checked after all the refusals, so a call that returned false but still changed the
        // state would be noticed.
        QCOMPARE(screen->State(), Screen::Shows::Exam);
        QVERIFY(exam->isVisible());
        QCOMPARE(exam->Current(), one);
        QVERIFY(!main->Error()->isVisible());
        // Its own item shows it as it stands.
        QVERIFY(screen->Exam(one, QString()));
        // Showing the running exam's own item again must not start it over: it still runs and the
        // answer given in Begin is still chosen.
        QVERIFY(exam->Running());
        QCOMPARE(exam->QuestionList().at(0)->Chosen(), 1);
        End();
        QCOMPARE(screen->RunningExam(), static_cast<WExam*>(nullptr));
        // The same request was refused above, which shows that the running exam was the reason and
        // not the item.
        QVERIFY(screen->Exam(two, QString()));
        QCOMPARE(exam->Current(), two);
    }

    // A notice during an exam waits for the learner's next step after it, which it then answers
    // instead; a required update outranks an available one and hides the side panel.
    void noticesWaitForTheExam_data() {
        QTest::addColumn<QVector<int>>("notices");
        QTest::addColumn<int>("shown");
        QTest::newRow("available") << QVector<int>{failure::UpdateAvailable} << int(failure::UpdateAvailable);
        QTest::newRow("required") << QVector<int>{failure::UpdateRequired} << int(failure::UpdateRequired);
        // The pair comes in both orders to show that rank decides and not arrival: the required
        // update is expected either way.
        QTest::newRow("required, then available")
            << QVector<int>{failure::UpdateRequired, failure::UpdateAvailable}
            << int(failure::UpdateRequired);
        QTest::newRow("available, then required")
            << QVector<int>{failure::UpdateAvailable, failure::UpdateRequired}
            << int(failure::UpdateRequired);
    }

    void noticesWaitForTheExam() {
        QFETCH(QVector<int>, notices);
        QFETCH(int, shown);
        Begin(one);
        for (int code : notices)
            screen->Notice(code);
        QVERIFY(screen->NoticeHeld());
        // While held, a notice has no visible effect: neither the error view nor the hiding of the
        // side panel comes early.
        QVERIFY(!main->Error()->isVisible());
        QCOMPARE(sideHidden, 0);
        End();
        // Returns false although no exam runs any more, because the held notice takes the area in
        // place of the logo.
        QVERIFY(!screen->Logo());
        QCOMPARE(screen->State(), Screen::Shows::Failure);
        QVERIFY(main->Error()->isVisible());
        QVERIFY(!screen->NoticeHeld());
        // The count must be exactly 1 for a required update, so hiding the panel twice would fail
        // as well; an available one leaves it at 0.
        QCOMPARE(sideHidden, shown == failure::UpdateRequired ? 1 : 0);
        QVERIFY(!main->Error()->Message()->text().isEmpty());
        // Once is enough.
        QVERIFY(screen->Logo());
    }

    void aNoticeWithoutAnExamShowsAtOnce() {
        // No event loop runs between this call and the checks, so the notice has to be shown
        // within the call itself.
        screen->Notice(failure::UpdateRequired);
        QCOMPARE(screen->State(), Screen::Shows::Failure);
        QVERIFY(main->Error()->isVisible());
        QCOMPARE(sideHidden, 1);
        QVERIFY(!screen->NoticeHeld());
    }
};

// Supplies the application object that World::Setup needs through qApp. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
