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
#include "ui/MLoad.h"
#include "ui/MVideo.h"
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

// Builds an exam item whose question ids are the question's number as 24 hex digits: question 1
// gets 23 zeros and a 1, question 10 ends in 00a. They depend on the number alone, so two exams of
// equal length share their question ids and differ only in the item's own id and name.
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

// Every test drives one Screen and looks at the real widgets it shows or hides. The World and its
// two picture files last for the whole run, while the window, the views and the items are made
// anew for each data row.
class TestScreen : public QObject {
    Q_OBJECT

    World world;
    // Declaration order matters: members are destroyed from the last to the first, so the window
    // with the views goes before the course, and the course before the service it was given.
    std::unique_ptr<ServiceClient> service;
    std::unique_ptr<CourseSession> course;
    std::unique_ptr<QWidget> window;
    // The raw pointers from here on belong to the window's object tree. They are valid only
    // between init() and cleanup(), and nothing here may delete them.
    WMain* main = nullptr;
    MExam* exam = nullptr;
    MImage* picture = nullptr;
    Screen* screen = nullptr;
    WExam* one = nullptr;
    WExam* two = nullptr;
    WText* text = nullptr;
    // Counts the calls of the callback handed to Screen, so that a test can tell once from twice
    // or not at all.
    int sideHidden = 0;

    // Brings an exam into the running state by the same clicks a learner makes, with one question
    // already answered. A failed check in here leaves only this helper; the test that called it is
    // marked as failed but continues.
    void Begin(WExam* item) {
        QVERIFY(screen->Exam(item, QString()));
        QTest::mouseClick(exam->StartButton(), Qt::LeftButton);
        QVERIFY(exam->Running());
        // With the timer stopped the exam cannot run out of time on a slow machine; it ends only
        // through End().
        exam->ExamTimer()->stop();
        // Chooses the button with id 1 in the first question. aRunningExamKeepsTheArea later looks
        // for exactly this answer.
        exam->QuestionList().at(0)->group->button(1)->click();
    }

    // Running() must be false right after the click, with no waiting, so the callers may go on to
    // the next step at once.
    void End() {
        QTest::mouseClick(exam->EndButton(), Qt::LeftButton);
        QVERIFY(!exam->Running());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(world.Ready(), qPrintable(world.problem));
        // The course's picture and an audio item's own, told apart by their colour.
        for (const auto& [name, colour] :
             {std::make_pair("cover.png", Qt::darkCyan), std::make_pair("own.png", Qt::red)}) {
            // One flat colour, stored without loss as PNG, lets Shown() recognise a picture by a
            // single pixel, whatever size the viewer gives it.
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(world.Path() + "/" + name));
        }
    }

    void cleanupTestCase() { world.sim.reset(); }

    // Qt Test calls this before every data row as well, so no running exam, held notice or default
    // picture passes from one row to the next.
    void init() {
        service = std::make_unique<ServiceClient>();
        course = std::make_unique<CourseSession>(service.get(), [](const QSqlError&) { return false; });
        window = std::make_unique<QWidget>();
        window->resize(800, 500);
        main = new WMain(window.get());
        main->resize(800, 500);
        picture = new MImage(main);
        picture->SetDir(world.Path());
        auto* viewer = new MText(main);
        exam = new MExam(course.get(), main);
        // The three views must exist before this call, which hands them to the main view. They are
        // also its children, so they are visible only while it is.
        main->Init(picture, viewer, exam);
        sideHidden = 0;
        screen = new Screen(
            main, picture, viewer, exam, [this] { ++sideHidden; }, window.get());
        // A parent for the items alone: it sits in the window, so the items go when the window
        // goes.
        auto* tree = new QWidget(window.get());
        one = new WExam(1, ExamItem("e10000000000000000000001", 2), nullptr, nullptr, QJsonArray(), tree);
        two = new WExam(2, ExamItem("e20000000000000000000002", 2), nullptr, nullptr, QJsonArray(), tree);
        text = new WText(3, QJsonObject{{"type", "txt"}, {"name", "t"}, {"text", "<p>text</p>"}}, nullptr,
                         nullptr, QDir(world.Path()), tree);
        // A widget counts as visible only when all its parents are shown too. Without this line
        // every isVisible() check that expects true would fail.
        window->show();
    }

    // Takes the views down while the course and the service still exist; init() replaces those two
    // only afterwards.
    void cleanup() { window.reset(); }

    // Walks from text to exam to failure to logo and checks at each step that the new view is
    // visible and the one before it is gone.
    void eachStateShowsItsView() {
        QVERIFY(screen->Text(text));
        QCOMPARE(screen->State(), Screen::Shows::Text);
        QVERIFY(main->Text()->isVisible());
        QVERIFY(screen->Exam(one, QString()));
        QCOMPARE(screen->State(), Screen::Shows::Exam);
        QVERIFY(exam->isVisible());
        QVERIFY(!main->Text()->isVisible());
        // The exam is on show but was never started, so it gives way. Once started, it refuses
        // this very call, as the next test shows.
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
        // Each way of taking the area is tried in turn and must answer false. The checks after
        // them show that the refusals also changed nothing on the screen.
        QVERIFY(!screen->Logo());
        QVERIFY(!screen->Picture(QString()));
        QVERIFY(!screen->Medium());
        QVERIFY(!screen->Text(text));
        QVERIFY(!screen->Failure(failure::FileRead, 2, QString()));
        QVERIFY(!screen->Exam(two, QString()));
        QCOMPARE(screen->State(), Screen::Shows::Exam);
        QVERIFY(exam->isVisible());
        QCOMPARE(exam->Current(), one);
        QVERIFY(!main->Error()->isVisible());
        // Its own item shows it as it stands.
        QVERIFY(screen->Exam(one, QString()));
        QVERIFY(exam->Running());
        // Showing the running exam again must not build its questions afresh, or the choice made
        // in Begin() would be lost.
        QCOMPARE(exam->QuestionList().at(0)->Chosen(), 1);
        End();
        QCOMPARE(screen->RunningExam(), static_cast<WExam*>(nullptr));
        // The same call was refused above; that it succeeds now shows that ending the exam
        // released the area.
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
        // The two mixed rows expect the same result in either order: a held required update is not
        // replaced by a later available one, and it does replace an earlier one.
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
        QVERIFY(!main->Error()->isVisible());
        // Even a required update leaves the side panel alone while it is held; hiding belongs to
        // the moment of showing.
        QCOMPARE(sideHidden, 0);
        End();
        // The learner's step is answered with false because the held notice takes the area in its
        // place. The same call succeeds at the end of the test, when the notice has been used up.
        QVERIFY(!screen->Logo());
        QCOMPARE(screen->State(), Screen::Shows::Failure);
        QVERIFY(main->Error()->isVisible());
        QVERIFY(!screen->NoticeHeld());
        // With both notices held the callback still runs only once, as the two were merged into
        // one before anything was shown.
        QCOMPARE(sideHidden, shown == failure::UpdateRequired ? 1 : 0);
        QVERIFY(!main->Error()->Message()->text().isEmpty());
        // Once is enough.
        QVERIFY(screen->Logo());
    }

    // The colour in the middle of the picture the viewer holds; black for none.
    QColor Shown() const {
        // Neither test picture is black, so a missing picture cannot pass for one of them. This
        // helper stands among the slots, but Qt Test runs only those that return void, so it is
        // not taken for a test.
        const QImage image = picture->Picture().toImage();
        return image.isNull() ? QColor(Qt::black) : image.pixelColor(image.rect().center());
    }

    // The course's picture comes while the area shows something else: only the opening's own
    // waiting gives way to it; everything else keeps the area, and the picture is kept for later.
    void aLatePictureKeepsWhatTookTheArea_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the opening waits") << "opening" << true;
        QTest::newRow("a video loads") << "loading" << false;
        QTest::newRow("a video plays") << "video" << false;
        QTest::newRow("a text") << "text" << false;
        QTest::newRow("an exam") << "exam" << false;
        QTest::newRow("a failure") << "failure" << false;
        QTest::newRow("the side panel's logo") << "logo" << false;
    }
    // Puts the area into the state the row names, remembers the view that must survive, then lets
    // the course's picture arrive.
    void aLatePictureKeepsWhatTookTheArea() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, shown);
        screen->PrepareRenderer(false, 0);
        QWidget* renderer = main->RendererWidget();
        QVERIFY(renderer);
        QVERIFY(screen->Opening());
        QVERIFY(main->Load()->isVisible());
        // The waiting view is right for two rows: the opening itself, and the loading video, which
        // shows the same view but must not give way to the picture.
        QWidget* kept = main->Load();
        // Both video rows go through the same steps a medium takes: a picture, the loading view,
        // then the medium's area. Only the playing one goes on to show the renderer.
        if (meanwhile == "loading" || meanwhile == "video") {
            QVERIFY(screen->Picture(QString()));
            main->Loading(0, QString());
            QVERIFY(screen->Medium());
            if (meanwhile == "video") {
                main->Loading(1, QString());
                QVERIFY(screen->MediumStarted(64, 48, false, QString()));
                kept = renderer;
            }
        } else if (meanwhile == "text") {
            QVERIFY(screen->Text(text));
            kept = main->Text();
        } else if (meanwhile == "exam") {
            QVERIFY(screen->Exam(one, QString()));
            kept = exam;
        } else if (meanwhile == "failure") {
            QVERIFY(screen->Failure(failure::FileRead, 2, QString()));
            kept = main->Error();
        } else if (meanwhile == "logo") {
            QVERIFY(screen->Logo());
            kept = main->Logo();
        }
        // Taken before the picture comes, so that the comparison afterwards can prove that the
        // state did not move.
        const Screen::Shows state = screen->State();
        QVERIFY(kept->isVisible());

        screen->CoursePicture("cover.png");
        // The name is kept in every row, also where the picture is not shown; the later call for
        // the default picture depends on it.
        QCOMPARE(main->DefaultPicture(), QString("cover.png"));
        QCOMPARE(picture->isVisible(), shown);
        QCOMPARE(screen->State(), shown ? Screen::Shows::Picture : state);
        if (shown) {
            QCOMPARE(Shown(), QColor(Qt::darkCyan));
            QVERIFY(!main->Load()->Shown()); // the opening is over
        } else {
            QVERIFY(kept->isVisible());
            QVERIFY(!picture->isVisible());
        }
        // What the area shows when nothing plays from then on.
        QVERIFY(screen->Picture(main->DefaultPicture()));
        QVERIFY(picture->isVisible());
        QCOMPARE(Shown(), QColor(Qt::darkCyan));
        QVERIFY(!renderer->isVisible());
        // The next course's opening starts without it.
        QVERIFY(screen->Opening());
        // The name must be cleared here, or one course's picture could appear while the next
        // course opens.
        QVERIFY(main->DefaultPicture().isEmpty());
        QVERIFY(!picture->isVisible());
    }

    // A medium of sound alone shows its own picture, else the course's, even one that came late;
    // a video shows its renderer. Only the medium's area shows them.
    void aStartedMediumShowsItsRendererOrStill_data() {
        // An invalid colour in the last two columns means that no picture may be visible at that
        // point. Sound without its own picture thus starts with nothing and turns dark cyan when
        // the course's picture arrives.
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("still");
        QTest::addColumn<QColor>("before"); // the picture shown before the course's comes
        QTest::addColumn<QColor>("after");
        QTest::newRow("video") << false << QString() << QColor() << QColor();
        QTest::newRow("sound with its own picture")
            << true << "own.png" << QColor(Qt::red) << QColor(Qt::red);
        QTest::newRow("sound with the course's picture")
            << true << QString() << QColor() << QColor(Qt::darkCyan);
    }
    void aStartedMediumShowsItsRendererOrStill() {
        QFETCH(bool, audio);
        QFETCH(QString, still);
        QFETCH(QColor, before);
        QFETCH(QColor, after);
        screen->PrepareRenderer(false, 0);
        QWidget* renderer = main->RendererWidget();
        QVERIFY(screen->Opening());
        // The opening still holds the area, so the start is refused and the renderer stays hidden.
        // The same call succeeds once Medium() has taken the area.
        QVERIFY(!screen->MediumStarted(64, 48, audio, still)); // not the medium's area
        QVERIFY(!renderer->isVisible());
        QVERIFY(screen->Medium());
        QVERIFY(screen->MediumStarted(64, 48, audio, still));
        QCOMPARE(renderer->isVisible(), !audio);
        QCOMPARE(picture->isVisible(), before.isValid());
        if (before.isValid())
            QCOMPARE(Shown(), before);
        // The late picture fills only an empty place: red stays red for sound with its own
        // picture, and a video keeps its renderer.
        screen->CoursePicture("cover.png");
        QCOMPARE(renderer->isVisible(), !audio);
        QCOMPARE(picture->isVisible(), after.isValid());
        if (after.isValid())
            QCOMPARE(Shown(), after);
        // A still shown for sound belongs to the medium, so the state does not change to Picture.
        QCOMPARE(screen->State(), Screen::Shows::Medium);
    }

    // The counterpart of the held notices: with no exam running, the failure view and the hiding
    // of the side panel follow directly from Notice(), and nothing is left to wait.
    void aNoticeWithoutAnExamShowsAtOnce() {
        screen->Notice(failure::UpdateRequired);
        QCOMPARE(screen->State(), Screen::Shows::Failure);
        QVERIFY(main->Error()->isVisible());
        QCOMPARE(sideHidden, 1);
        QVERIFY(!screen->NoticeHeld());
    }
};

// The generated code included below is needed because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
