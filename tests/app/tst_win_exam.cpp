// The exam screen in the real window: a real database, the course from the remote simulator, the
// start checks and result reports through it. The screen's clock is set by the tests, and its
// timers are stopped and ticked by hand, except in the one test of the real second.
#include "WinWorld.h"
#include "app/Main.h"
#include "app/Screen.h"
#include "app/Win.h"
#include "base/Bidi.h"
#include "base/Configs.h"
#include "base/Failure.h"
#include "base/Restart.h"
#include "exams/BLoad.h"
#include "exams/MExam.h"
#include "exams/WQuestion.h"
#include "library/LImage.h"
#include "library/SCourse.h"
#include "library/WContent.h"
#include "library/WSide.h"
#include "platform/Mpris.h"
#include "tools/tarnel-remote/Simulator.h"
#include "ui/MError.h"
#include "ui/WHead.h"
#include "ui/WMain.h"
#include "widgets/BButton.h"
#include "widgets/WDialog.h"
#include "widgets/WLoad.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtTest>

using namespace wintest;

namespace {

// Ids are 24 hex digits, 12 bytes once decoded. The digit after the leading e is the exam's number
// in hex, the same number initTestCase hands to Questions: e2 goes with 2 and ea with 10.
const char kThree[] = "e10000000000000000000001";       // 3 questions, mark 50, wait 90, prerequisite
const char kEight[] = "e20000000000000000000002";       // 8 questions
const char kTimed[] = "e30000000000000000000003";       // time 1
const char kOnline[] = "e40000000000000000000004";      // online, 2 questions, wait 10
const char kWide[] = "e50000000000000000000005";        // odd options and pictures
const char kMany[] = "e60000000000000000000006";        // 130 questions
const char kEmpty[] = "e70000000000000000000007";       // no questions
const char kAfter[] = "abababababababababababab";       // behind kThree
const char kShort[] = "e8000000000000000000008";        // 23 digits: no id the service can read
const char kBadQuestion[] = "e90000000000000000000009"; // one of its questions has a short id
const char kMixed[] = "ea000000000000000000000a";       // English and Farsi questions, all conditions
// In seconds, like the values the screen stores in metas; the tests move the clock by adding 1800
// for half an hour or taking off 86400 for a day.
const qint64 kNow = 1800000000;                         // the tests' clock

// Two hex digits of exam number and 22 of question number, padded with zeros to the full 24. Exam
// 10, question 1 gives 0a, then 21 zeros and a 1; question 130 ends in 82.
QString QuestionId(int exam, int n) {
    return QStringLiteral("%1%2").arg(exam, 2, 16, QLatin1Char('0')).arg(n, 22, 16, QLatin1Char('0'));
}

// The text carries the option's index. Index 0 is the correct answer in every question, so a test
// that picks 0 answers correctly.
QJsonArray Options(int n) {
    QJsonArray opts;
    for (int i = 0; i < n; ++i)
        opts.append(QStringLiteral("option %1").arg(i));
    return opts;
}

// Questions count from 1, and the exam number is part of each id, so ids do not clash between
// exams as long as each exam gets its own number.
QJsonArray Questions(int exam, int count, int options = 4) {
    QJsonArray items;
    for (int n = 1; n <= count; ++n)
        items.append(QJsonObject{{"_id", QuestionId(exam, n)},
                                 {"desc", QStringLiteral("question %1").arg(n)},
                                 {"opts", Options(options)}});
    return items;
}

// Two questions, the second with an id one digit short.
QJsonArray BadQuestions() {
    // The array hands out copies of its objects, so the shortened question has to be written back.
    // The first question keeps a good id, which leaves one bad id among two.
    QJsonArray items = Questions(9, 2);
    QJsonObject second = items[1].toObject();
    second["_id"] = second["_id"].toString().left(23);
    items[1] = second;
    return items;
}

// A question in English with an option in digits only, one in Farsi with an option in English.
QJsonArray MixedQuestions() {
    return {QJsonObject{{"_id", QuestionId(10, 1)},
                        {"desc", "At sea level water boils at"},
                        {"opts", QJsonArray{"100 °C", "90 °C", "80", "120 °C"}}},
            QJsonObject{{"_id", QuestionId(10, 2)},
                        {"desc", QString::fromUtf8(
                                     "آب در سطح دریا در چند درجه می‌جوشد؟")},
                        {"opts", QJsonArray{QString::fromUtf8("صد درجه"), "90 °C"}}}};
}

// The settings go in unchecked, so a test can pass values of the wrong type, such as the mark
// "fifty" or a negative time.
QJsonObject Exam(const char* id, const char* name, const QJsonObject& settings, const QJsonArray& items) {
    return QJsonObject{{"type", "exm"}, {"_id", id},        {"name", name},
                       {"stat", 1},     {"exam", settings}, {"items", items}};
}

// Results the simulator heard about `exam`, without the kind, version, entry and course. (A test's
// window may still deliver an earlier test's result while the next test runs.)
QList<QByteArray> Results(World& world, const char* exam) {
    // A result has 2 bytes of kind and version, 12 of entry and 12 of course, so the exam id sits
    // at offset 26. What is returned begins with that id, which is why the callers compare against
    // the exam id plus the rest.
    QList<QByteArray> found;
    for (const remote::Request& r : world.sim->Requests())
        if (r.kind == 111 && r.body.mid(2 + 24, 12) == QByteArray::fromHex(exam))
            found << r.body.mid(2 + 24);
    return found;
}

// Counts start checks for any exam since init last cleared the requests. Kind 50 is a start check,
// kind 111 a result.
int Checks(World& world) {
    const auto& all = world.sim->Requests();
    return int(std::count_if(all.begin(), all.end(), [](const remote::Request& r) { return r.kind == 50; }));
}

// Replaces the whole list in the remote user record, so an empty array takes back the passes of an
// earlier test. Call it before Open, so that the window loads the course with this list.
void SetPassed(World& world, const QJsonArray& exams) {
    WriteFile(world.Root() + "/" + kLid + "/user.json", Json(QJsonObject{{"confs", 0}, {"exams", exams}}));
}

// The wait label with `left` on the countdown, its digits held in their order by a mark on each side.
QString Waiting(const QString& left) {
    return QStringLiteral("› You can take the exam again in: \u200E%1\u200E").arg(left);
}

// The direction the label's first paragraph is laid out in.
Qt::LayoutDirection Direction(const QLabel* label) {
    // Lays the text out instead of asking the label for its layoutDirection: a paragraph takes its
    // direction from its own marks and letters, which can differ from the widget's.
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.firstBlock().textDirection();
}

// The interface in `lang` for as long as it lives, with the direction its catalogue says.
class Interface {
public:
    // Declare it before the window in a test. Locals are destroyed in reverse order, so the window
    // is gone before the translator is removed and CONFS->ltr goes back to the left-to-right
    // default the other tests expect.
    explicit Interface(const QString& lang) : catalogue(Main::Translate(lang)) {}
    ~Interface() {
        QCoreApplication::removeTranslator(catalogue);
        delete catalogue;
        CONFS->ltr = true;
    }

private:
    QTranslator* catalogue;
};

// Drops the markup and resolves entities, so that the tests compare what the learner reads.
QString Plain(const QLabel* label) {
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

// Counts the window's service answers that `match` picks, as they arrive.
class Answers : public QObject {
public:
    // Answers finished before this object exists are not counted, so create it before the request
    // is sent or while the simulator holds the answer. Being the context of the connection, it is
    // disconnected when it is destroyed.
    Answers(QNetworkAccessManager& net, std::function<bool(QNetworkReply*)> match) {
        connect(&net, &QNetworkAccessManager::finished, this,
                [this, match](QNetworkReply* reply) { count += match(reply) ? 1 : 0; });
    }
    int count = 0;
};

// Told by the header and not by the address. The late-check test also counts on the header when
// the scripted wait is 0.
bool IsStartCheck(QNetworkReply* reply) {
    return reply->hasRawHeader("x-wait");
}

bool IsUpdateCheck(QNetworkReply* reply) {
    return reply->url().path() == "/player/";
}

// Returns -1 when there is no row or the query fails, which the tests read as "no wait stored".
// Otherwise it is the time in seconds from which the retake wait is counted, such as kNow for an
// attempt failed at kNow.
qint64 Meta(const char* id, int key = 0) {
    QSqlQuery q;
    q.prepare("SELECT num FROM metas WHERE id=? AND key=?");
    q.addBindValue(QByteArray::fromHex(id));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

} // namespace

class TestWinExam : public QObject {
    Q_OBJECT

    World world;
    // The clock given to each window reads this member at every call, so changing it moves the
    // time of an open window at once. init sets it back.
    qint64 now = kNow;

    // A window with the course open; the exam screen runs on the tests' clock.
    std::unique_ptr<Win> Open() {
        // Gives nullptr when the course does not open in time, so callers check the pointer before
        // using it. Both conditions are awaited: the course page being visible and the window
        // holding the course as open.
        auto win = std::make_unique<Win>();
        win->Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
        if (!QTest::qWaitFor([&] { return win->Side()->course->isVisible() && win->CourseOpen(); },
                             Scaled(10000)))
            return nullptr;
        // Captures this and not the value, so the window follows later changes of now. The window
        // must not outlive the test object.
        win->Exam()->SetClock([this] { return now; });
        return win;
    }

    // Widgets keep their names in lower case, so the wanted name is lowered first: "BadQuestion"
    // finds "badquestion".
    static WExam* Named(Win& win, const QString& name) {
        for (WExam* e : win.Side()->course->findChildren<WExam*>())
            if (e->name == name.toLower())
                return e;
        return nullptr;
    }

    static WMedia* Clip(Win& win) {
        for (WMedia* m : win.Side()->course->findChildren<WMedia*>())
            if (m->id == QByteArray::fromHex(kVid))
                return m;
        return nullptr;
    }

    // The running exam is on the screen as it was: its item current, its answers kept.
    static void StillRunning(Win& win, MExam* screen, WExam* item) {
        // A failing QVERIFY returns from this helper alone: the test is marked as failed, but its
        // caller goes on with the next line. The same holds for Click and Begin.
        QVERIFY(screen->isVisible());
        QVERIFY(screen->Running());
        QCOMPARE(screen->Current(), item);
        QCOMPARE(win.Current(), static_cast<WContent*>(item));
        QCOMPARE(win.Area()->State(), Screen::Shows::Exam);
        QVERIFY(!win.Main()->Error()->isVisible());
        // These are the answers given by Answer(screen, {1, 0}), so a caller has to give exactly
        // those before it comes here. Option 1 for the first question and 0 for the second differ
        // from an unanswered state and from each other.
        QCOMPARE(screen->QuestionList().at(0)->Chosen(), 1);
        QCOMPARE(screen->QuestionList().at(1)->Chosen(), 0);
    }

    // Looks through every kind of content, unlike Find, which takes exams alone. The medium behind
    // the prerequisite is fetched with it.
    static WContent* Item(Win& win, const char* id) {
        for (WContent* c : win.Side()->course->findChildren<WContent*>())
            if (c->id == QByteArray::fromHex(id))
                return c;
        return nullptr;
    }

    static WExam* Find(Win& win, const char* id) {
        for (WExam* e : win.Side()->course->findChildren<WExam*>())
            if (e->id == QByteArray::fromHex(id))
                return e;
        return nullptr;
    }

    // Shows the exam and stops its timers, so that only the tests tick.
    static MExam* Show(Win& win, WExam* exam) {
        // A gated or damaged exam is not taken by Start, so the current item differs and the
        // result is nullptr. Tests that expect a refusal call win.Start themselves.
        win.Start(exam);
        MExam* screen = win.Exam();
        if (screen->Current() != exam || !screen->isVisible())
            return nullptr;
        // Stopping here is not enough for a whole test: the start of an exam and a failed end set
        // timers going again, which is why Begin stops the exam timer and the wait test its own.
        screen->ExamTimer()->stop();
        screen->WaitTimer()->stop();
        return screen;
    }

    // Entry i is the option index for question i, and -1 leaves that question open; questions past
    // the end of the list stay open as well. {0, 2, -1} answers the first correctly, the second
    // wrongly and skips the third. Button ids are option indexes, so the random places on the grid
    // do not matter.
    static void Answer(MExam* screen, const QVector<int>& chosen) {
        for (int i = 0; i < chosen.size(); ++i)
            if (chosen[i] >= 0)
                screen->QuestionList().at(i)->group->button(chosen[i])->click();
    }

    static void Click(BLoad* button) {
        // Checked first, so that no test presses a button the learner could not see.
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Starts an exam that needs no word from the service and stops its timer.
    static void Begin(MExam* screen) {
        // Running is read right after the click, so this suits offline exams and those already
        // passed. An online exam waits for the service's answer; its tests click and then poll for
        // Running.
        Click(screen->StartButton());
        QVERIFY(screen->Running());
        screen->ExamTimer()->stop();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(world.Ready(), qPrintable(world.problem));
        QJsonObject course = world.Course();
        const QJsonArray base = course.value("data").toArray();
        // Builds seven questions: one with 2 options, one with 6, one with a good picture, and
        // then four with refused picture names at indexes 3 to 6. The tests on the grid and the
        // pictures rely on these positions.
        QJsonArray wide = Questions(5, 3, 2);
        QJsonObject six = wide[1].toObject();
        six["opts"] = Options(6);
        wide[1] = six;
        QJsonObject pictured = wide[2].toObject();
        pictured["img"] = "q.png";
        wide[2] = pictured;
        // One name for each way out of the folder: up a level, an absolute path, a subfolder, and
        // a bare parent reference.
        for (const char* bad : {"../outside.png", "/etc/outside.png", "sub/q.png", ".."}) {
            QJsonObject q = Questions(5, 1, 2)[0].toObject();
            // The id is taken from the array's size before the append, so the added questions get
            // the numbers 4 to 7 and stay unique.
            q["_id"] = QuestionId(5, wide.size() + 1);
            q["img"] = bad;
            wide.append(q);
        }
        // The prerequisite comes last: it gates everything after it.
        const QJsonArray data{
            base[0],
            base[1],
            Exam(kEight, "Eight", {{"mark", 13}}, Questions(2, 8)),
            Exam(kTimed, "Timed", {{"time", 1}}, Questions(3, 1)),
            Exam(kOnline, "Online", {{"mark", 100}, {"wait", 10}, {"online", 1}}, Questions(4, 2)),
            Exam(kWide, "Wide", {{"mark", "fifty"}}, wide),
            Exam(kMany, "Many", {{"mark", 100}, {"online", 1}}, Questions(6, 130)),
            Exam(kEmpty, "Empty", {{"mark", 50}}, QJsonArray()),
            Exam(kShort, "Short", {{"mark", 50}}, Questions(8, 2)),
            Exam(kBadQuestion, "BadQuestion", {{"mark", 50}}, BadQuestions()),
            Exam(kMixed, "Boiling point", {{"mark", 50}, {"time", 5}, {"wait", 2000}}, MixedQuestions()),
            Exam(kThree, "Three", {{"mark", 50}, {"wait", 90}, {"preq", 1}}, Questions(1, 3)),
            QJsonObject{{"type", "vid"},
                        {"_id", kAfter},
                        {"name", "After"},
                        {"stat", 1},
                        {"time", 8000},
                        {"size", QJsonArray{world.mediumSize, 0}},
                        {"cdn", QJsonArray{1, 0}}}};
        course["data"] = data;
        // Written before the first window opens, since the course is fetched from the simulator
        // when it is opened.
        QVERIFY(world.WriteCourse(course));
        // The picture a question names, already in the course's data folder once the course is open;
        // and one just outside that folder, which no question may show.
        std::unique_ptr<Win> win = Open();
        // The folder for the pictures is known once a window has opened the course and its path is
        // in the database.
        QVERIFY(win);
        const QString folder = Value("SELECT path FROM courses").toString() + "/data";
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // Creates the data folder too when it is not there yet; saving a picture does not make
        // folders.
        QVERIFY(QDir().mkpath(folder + "/sub"));
        QVERIFY(picture.save(folder + "/q.png"));
        // Real pictures lie in the subfolder and next to the data folder, so when a question shows
        // none, it is because the name was refused and not because the file was missing.
        QVERIFY(picture.save(folder + "/sub/q.png"));
        QVERIFY(picture.save(QFileInfo(folder).path() + "/outside.png"));
    }

    void cleanupTestCase() { world.sim.reset(); }

    // Qt Test runs this before every test and every data row, so each row starts with the plain
    // script, no recorded requests, no stored waits, no pending uploads and no passed exam.
    void init() {
        now = kNow;
        world.Script("{}");
        world.sim->ClearRequests();
        QSqlQuery("DELETE FROM metas").exec();
        // A result an earlier window could not deliver would otherwise go out from the next one.
        QSqlQuery("DELETE FROM uploads").exec();
        SetPassed(world, {});
    }

    void screenShowsTheHeadAndNothingElseBeforeTheStart() {
        auto win = Open();
        QVERIFY(win);
        // Three has a prerequisite flag, a pass mark and a wait, but no time limit and no pass
        // yet. So the icons E001, E002 and E003 are expected, and E000 (time limit) and E004
        // (passed) are not.
        MExam* screen = Show(*win, Find(*win, kThree));
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        QCOMPARE(win->Main()->Exam(), static_cast<QWidget*>(screen));
        QCOMPARE(screen->layoutDirection(), Qt::LeftToRight); // the interface's: English
        QCOMPARE(screen->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(Plain(screen->Title()), QString("\u200Ethree"));
        QVERIFY(screen->Feature());
        const QString feature = Plain(screen->Feature());
        QVERIFY2(feature.contains(QChar(0xE001)) && feature.contains(QChar(0xE002)) &&
                     feature.contains(QChar(0xE003)) && !feature.contains(QChar(0xE000)) &&
                     !feature.contains(QChar(0xE004)),
                 qPrintable(feature));
        QVERIFY(feature.indexOf(QChar(0xE001)) < feature.indexOf(QChar(0xE002)));
        // The interface font draws the condition icons itself.
        const QFontMetrics metrics(screen->Feature()->font());
        // A glyph missing from the interface font would come from a fallback font or show as a
        // box, because these code points are private use.
        for (ushort icon = 0xE000; icon <= 0xE004; ++icon)
            QVERIFY2(metrics.inFont(QChar(icon)), qPrintable(QString::number(icon, 16)));
        QVERIFY(feature.contains(QStringLiteral("Pass mark: 50%")));
        // The wait of 90 minutes is shown as 1.5 hours rounded up to 2; the countdown itself keeps
        // the exact 90 minutes.
        QVERIFY(feature.contains(QStringLiteral("Retake: after 2 h")));
        QVERIFY(screen->StartButton()->isVisible());
        QVERIFY(!screen->Questions()->isVisible());
        QVERIFY(!screen->EndButton()->isVisible());
        QVERIFY(!screen->TimeLabel()->isVisible());
        QCOMPARE(screen->QuestionList().size(), 3);
        QCOMPARE(screen->QuestionList().first()->objectName(), QString());
        QCOMPARE(screen->QuestionList().last()->objectName(), QString("question"));
        // Option 0 is the correct one, and its label says so.
        for (WQuestion* q : screen->QuestionList()) {
            // The style sheet set after a pass finds the correct option by this object name, so
            // each question needs exactly one such label.
            QCOMPARE(q->findChildren<QLabel*>("answer").size(), 1);
            QCOMPARE(q->findChild<QLabel*>("answer")->buddy(), q->group->button(0));
        }
        QCOMPARE(screen->StartButton()->Caption()->text(), QString("Start exam"));
        QCOMPARE(screen->EndButton()->Caption()->text(), QString("End exam"));
    }

    void conditionsOfTheHead_data() {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("expected");
        const QString gap = "     ";
        QTest::newRow("none") << QJsonObject() << false << QString();
        QTest::newRow("passed") << QJsonObject() << true << QString(QChar(0xE004)) + " Passed";
        QTest::newRow("all five, in order")
            << QJsonObject{{"preq", 1}, {"mark", 70}, {"time", 20}, {"wait", 30}} << true
            << QString(QChar(0xE004)) + " Passed" + gap + QChar(0xE001) +
                   " Required for the parts that follow" + gap + QChar(0xE002) + " Pass mark: 70%" + gap +
                   QChar(0xE000) + " Time limit: 20 min" + gap + QChar(0xE003) + " Retake: after 30 min";
        // Up to 60 minutes are shown as minutes, up to 1440 as hours, and more as days, rounded to
        // the nearest unit with halves going up. So 61 gives 1 h and 90 gives 2 h; 1441 gives 1 d
        // and 2160, a day and a half, gives 2 d.
        const QList<QPair<int, QString>> waits{{60, "60 min"}, {61, "1 h"},   {90, "2 h"},
                                               {1440, "24 h"}, {1441, "1 d"}, {2160, "2 d"}};
        for (const auto& [minutes, text] : waits)
            QTest::addRow("wait %d", minutes) << QJsonObject{{"wait", minutes}} << false
                                              << QString(QChar(0xE003)) + " Retake: after " + text;
        QTest::newRow("text and negative numbers count as 0")
            << QJsonObject{{"mark", "50"}, {"time", -3}, {"wait", QJsonArray{5}}} << false << QString();
    }

    void conditionsOfTheHead() {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, passed);
        QFETCH(QString, expected);
        const QJsonObject item = Exam(kEight, "x", settings, QJsonArray());
        // The item stands alone without a window. Whether it is passed comes from the list of
        // passed ids, which holds its own id or nothing.
        WExam exam(1, item, nullptr, nullptr, passed ? QJsonArray{kEight} : QJsonArray(), nullptr);
        // Takes the tags out and leaves the icons, texts and gaps, so that order and spacing are
        // compared as well.
        QCOMPARE(MExam::Conditions(&exam).remove(QRegularExpression("<[^>]*>")), expected);
    }

    void scoring_data() {
        QTest::addColumn<QByteArray>("exam");
        QTest::addColumn<int>("mark");
        QTest::addColumn<QVector<int>>("chosen");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("result");
        // The share of correct answers is rounded to a whole percent before it is compared with
        // the mark: 2 of 3 is 66.7, so 67.
        QTest::newRow("2 of 3 is 67, mark 50")
            << QByteArray(kThree) << 50 << QVector<int>{0, 0, 1} << true
            << "› 2 of 3 questions answered correctly; the pass mark was reached.";
        QTest::newRow("1 of 3 is 33, mark 50")
            << QByteArray(kThree) << 50 << QVector<int>{0, 2, -1} << false
            << "› 1 of 3 questions answered correctly; the pass mark was not reached.";
        QTest::newRow("none right, mark 0")
            << QByteArray(kThree) << 0 << QVector<int>{3, -1, 1} << true
            << "› 0 of 3 questions answered correctly; the pass mark was reached.";
        // 12.5 percent rounds up to 13, which reaches a mark of 13 and, in the next row, misses
        // 14. Together the two rows fix the rounding and show that equality passes.
        QTest::newRow("1 of 8 rounds up to 13")
            << QByteArray(kEight) << 13 << QVector<int>{0, 1, 1, 1, 1, 1, 1, -1} << true
            << "› 1 of 8 questions answered correctly; the pass mark was reached.";
        QTest::newRow("1 of 8 misses 14")
            << QByteArray(kEight) << 14 << QVector<int>{0} << false
            << "› 1 of 8 questions answered correctly; the pass mark was not reached.";
        // With no questions the share counts as 0, so the exam fails a mark of 50 and passes a
        // mark of 0.
        QTest::newRow("no questions, mark 50")
            << QByteArray(kEmpty) << 50 << QVector<int>{} << false
            << "› 0 of 0 questions answered correctly; the pass mark was not reached.";
        QTest::newRow("no questions, mark 0")
            << QByteArray(kEmpty) << 0 << QVector<int>{} << true
            << "› 0 of 0 questions answered correctly; the pass mark was reached.";
    }

    void scoring() {
        QFETCH(QByteArray, exam);
        QFETCH(int, mark);
        QFETCH(QVector<int>, chosen);
        QFETCH(bool, passes);
        QFETCH(QString, result);
        auto win = Open();
        QVERIFY(win);
        WExam* item = Find(*win, exam.constData());
        // Set on the live item, so one exam of the course serves several pass marks. The change
        // goes with the window, because each row opens a new one.
        item->mark = mark;
        // Without a wait, a failed attempt offers the start button at once, which is what the last
        // checks look for.
        item->wait = 0;
        MExam* screen = Show(*win, item);
        QVERIFY(screen);
        Begin(screen);
        Answer(screen, chosen);
        Click(screen->EndButton());
        QVERIFY(!screen->Running());
        QVERIFY(!item->running);
        QVERIFY(screen->Result()->isVisible());
        QCOMPARE(Plain(screen->Result()), result);
        QCOMPARE(item->passed, passes);
        // A pass shows the questions again with the correct options in green; a failure hides them
        // and offers another attempt.
        QCOMPARE(screen->Questions()->isVisible(), passes);
        // The green is a style sheet on the container that picks the labels named answer. After a
        // failure it has to be empty, so that a new attempt does not show the solutions.
        QCOMPARE(screen->Questions()->styleSheet(), passes ? QString("#answer {color: #098}") : QString());
        QCOMPARE(screen->StartButton()->isVisible(), !passes);
        QVERIFY(!screen->EndButton()->isVisible());
    }

    void timeLimitCountsDownAndEndsTheExam() {
        auto win = Open();
        QVERIFY(win);
        // A fixed size keeps the place of the time label, measured from the bottom of the screen,
        // the same on each run.
        win->resize(900, 600);
        MExam* screen = Show(*win, Find(*win, kTimed));
        QVERIFY(screen);
        Begin(screen);
        QLabel* label = screen->TimeLabel();
        QVERIFY(label->isVisible());
        QCOMPARE(label->objectName(), QString("timer"));
        QCOMPARE(label->parentWidget(), static_cast<QWidget*>(screen));
        QCOMPARE(label->pos(), QPoint(18, screen->height() - 48));
        QCOMPARE(label->text(), QString("00:01:00"));
        // The first tick shows the full minute again and counting starts with the second. So 60
        // ticks lead to 00:00:01, the 61st to 00:00:00 with the exam still running, and the 62nd
        // ends it.
        screen->ExamTick();
        QCOMPARE(label->text(), QString("00:01:00"));
        for (int i = 0; i < 59; ++i)
            screen->ExamTick();
        QCOMPARE(label->text(), QString("00:00:01"));
        screen->ExamTick();
        QCOMPARE(label->text(), QString("00:00:00"));
        QVERIFY(screen->Running());
        QVERIFY(!screen->TimeOver()->isVisible());
        screen->ExamTick();
        QVERIFY(!screen->Running());
        QVERIFY(!label->isVisible());
        QVERIFY(screen->TimeOver()->isVisible());
        QVERIFY(screen->Result()->isVisible());
        // The message on the time stands close to the result: its top is less than its own height
        // plus 20 pixels above the result's top.
        QVERIFY(screen->TimeOver()->y() > screen->Result()->y() - screen->TimeOver()->height() - 20);
        // The exam without a limit shows no time and ticks for nothing.
        MExam* other = Show(*win, Find(*win, kThree));
        QVERIFY(other);
        // Clicked directly, since Begin would stop the timer and hide whether the exam without a
        // limit had started it.
        Click(other->StartButton());
        QVERIFY(!other->TimeLabel()->isVisible());
        QVERIFY(!other->ExamTimer()->isActive());
        for (int i = 0; i < 100; ++i)
            other->ExamTick();
        QVERIFY(other->Running());
        Click(other->EndButton());
    }

    // The one test of the real timer: a second of it shows the first, and then counts down.
    void realSecondTicks() {
        auto win = Open();
        QVERIFY(win);
        // Calls Start and not Show, because Show stops the timers this test is about.
        win->Start(Find(*win, kTimed));
        MExam* screen = win->Exam();
        Click(screen->StartButton());
        QCOMPARE(screen->ExamTimer()->interval(), 1000);
        QCOMPARE(screen->ExamTimer()->timerType(), Qt::VeryCoarseTimer);
        // The first real tick still shows 00:01:00, so 00:00:59 proves two ticks. QTRY keeps
        // polling the label while the event loop runs the timer.
        QTRY_COMPARE_WITH_TIMEOUT(screen->TimeLabel()->text(), QString("00:00:59"), Scaled(5000));
        QVERIFY(screen->Running());
        Click(screen->EndButton());
    }

    void failedAttemptWaitsAndTheWaitSurvivesAReopen() {
        {
            // Each window lives in its own block, so it is gone before the next opens and the wait
            // can reach that one only through the database.
            auto win = Open();
            QVERIFY(win);
            MExam* screen = Show(*win, Find(*win, kThree));
            QVERIFY(screen);
            Begin(screen);
            // Ended without any answer: 0 of 3 misses the mark of 50.
            Click(screen->EndButton());
            // The time of the failed attempt is stored, not the end of the wait. What is left is
            // worked out from it on each showing.
            QCOMPARE(Meta(kThree), kNow);
            QVERIFY(!screen->StartButton()->isVisible());
            QVERIFY(screen->WaitLabel()->isVisible());
            // 90 minutes as hours, minutes and seconds without padding, unlike the exam's own time
            // label, which pads to two digits.
            QCOMPARE(Plain(screen->WaitLabel()), Waiting("1:30:0"));
            // The failed end has started this timer after Show stopped it, so it is stopped again
            // before ticking by hand. As with the exam's time, the first tick repeats the full
            // value.
            screen->WaitTimer()->stop();
            screen->WaitTick();
            QCOMPARE(Plain(screen->WaitLabel()), Waiting("1:30:0"));
            screen->WaitTick();
            QCOMPARE(Plain(screen->WaitLabel()), Waiting("1:29:59"));
            // Offline: nothing is reported.
            QTest::qWait(200);
            QCOMPARE(Results(world, kThree).size(), 0);
        }
        // Half an hour later, in a new window, an hour is left.
        now = kNow + 1800;
        {
            auto win = Open();
            QVERIFY(win);
            MExam* screen = Show(*win, Find(*win, kThree));
            QVERIFY(screen);
            QVERIFY(!screen->StartButton()->isVisible());
            // 5400 seconds of wait less the 1800 that have passed on the tests' clock.
            QCOMPARE(screen->WaitLeft(), 3600);
            QCOMPARE(Plain(screen->WaitLabel()), Waiting("1:0:0"));
            // The countdown's end offers the exam again.
            for (int i = 0; i < 3600; ++i)
                screen->WaitTick();
            QVERIFY(screen->StartButton()->isVisible());
            QVERIFY(!screen->WaitLabel()->isVisible());
            QVERIFY(!screen->Result()->isVisible());
        }
        // A clock set back a day does not stretch the wait past its 90 minutes.
        now = kNow - 86400;
        {
            auto win = Open();
            QVERIFY(win);
            MExam* screen = Show(*win, Find(*win, kThree));
            QVERIFY(screen);
            // Counted plainly, the stored time plus 5400 less a clock one day back would leave
            // 91800 seconds. The wait is capped at the exam's own 5400.
            QCOMPARE(screen->WaitLeft(), 5400);
        }
        // Once the wait is over the exam may start at once.
        now = kNow + 5400;
        {
            auto win = Open();
            QVERIFY(win);
            MExam* screen = Show(*win, Find(*win, kThree));
            QVERIFY(screen);
            // The clock stands exactly at the end of the wait, so this is the first second at
            // which the exam is offered again.
            QVERIFY(screen->StartButton()->isVisible());
            QVERIFY(!screen->WaitLabel()->isVisible());
        }
    }

    void failingAnExamPassedBeforeNeitherWaitsNorReports() {
        // Set before Open, so that the item is already passed when the course is loaded.
        SetPassed(world, {kOnline});
        auto win = Open();
        QVERIFY(win);
        WExam* item = Find(*win, kOnline);
        QVERIFY(item->passed);
        MExam* screen = Show(*win, item);
        QVERIFY(screen);
        // Passed before: it starts without asking the service.
        Begin(screen);
        Click(screen->EndButton());
        QVERIFY(screen->StartButton()->isVisible());
        QVERIFY(!screen->WaitLabel()->isVisible());
        // No wait was stored. For an exam not yet passed, the same failure would have written
        // kNow.
        QCOMPARE(Meta(kOnline), -1);
        // A pause, since there is no event to wait for when nothing should be sent.
        QTest::qWait(300);
        QCOMPARE(Checks(world), 0);
        QCOMPARE(Results(world, kOnline).size(), 0);
        QVERIFY(item->passed);
    }

    void reports_data() {
        QTest::addColumn<QByteArray>("exam");
        QTest::addColumn<QVector<int>>("chosen");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QByteArray>("tail"); // after the exam id
        const QByteArray online(kOnline), three(kThree);
        // After the exam id come one byte with the number of correct answers and then 13 bytes for
        // each answered question: its 12-byte id and the option chosen. Answers {2, 0} give 01,
        // question 1 with 02 and question 2 with 00.
        QTest::newRow("online, failed: reported")
            << online << QVector<int>{2, 0} << true
            << QByteArray::fromHex("01" + QuestionId(4, 1).toLatin1() + "02" + QuestionId(4, 2).toLatin1() +
                                   "00");
        QTest::newRow("online, passed: reported")
            << online << QVector<int>{0, 0} << true
            << QByteArray::fromHex("02" + QuestionId(4, 1).toLatin1() + "00" + QuestionId(4, 2).toLatin1() +
                                   "00");
        // Question 1 is skipped and takes no bytes, so the report holds a count of 00 and then
        // question 2 with option 03.
        QTest::newRow("online, unanswered left out")
            << online << QVector<int>{-1, 3} << true
            << QByteArray::fromHex("00" + QuestionId(4, 2).toLatin1() + "03");
        QTest::newRow("offline, failed: not reported")
            << three << QVector<int>{1, 1, 1} << false << QByteArray();
        // 2 of 3 is 67 percent and passes the mark of 50. The third question is unanswered and
        // therefore not in the report.
        QTest::newRow("offline, passed: reported")
            << three << QVector<int>{0, 0, -1} << true
            << QByteArray::fromHex("02" + QuestionId(1, 1).toLatin1() + "00" + QuestionId(1, 2).toLatin1() +
                                   "00");
    }

    void reports() {
        QFETCH(QByteArray, exam);
        QFETCH(QVector<int>, chosen);
        QFETCH(bool, reported);
        QFETCH(QByteArray, tail);
        auto win = Open();
        QVERIFY(win);
        WExam* item = Find(*win, exam.constData());
        MExam* screen = Show(*win, item);
        QVERIFY(screen);
        Click(screen->StartButton());
        // The online exam starts when the service has answered, the offline one at once. Polling
        // suits both.
        QTRY_VERIFY_WITH_TIMEOUT(screen->Running(), Scaled(5000));
        screen->ExamTimer()->stop();
        Answer(screen, chosen);
        Click(screen->EndButton());
        // Copied now, because the item belongs to the window and is gone after the reset below.
        const bool passed = item->passed;
        if (reported) {
            QTRY_COMPARE_WITH_TIMEOUT(Results(world, exam.constData()).size(), 1, Scaled(5000));
            QCOMPARE(Results(world, exam.constData()).first(), QByteArray::fromHex(exam) + tail);
            // Delivered: the upload queue is empty again.
            QTRY_COMPARE_WITH_TIMEOUT(Value("SELECT COUNT(*) FROM uploads").toInt(), 0, Scaled(5000));
        } else {
            QTest::qWait(300);
            QCOMPARE(Results(world, exam.constData()).size(), 0);
        }
        // A pass is in the user record; the service heard of it, and the next window knows it.
        const QString user = Value("SELECT user FROM licenses").toString();
        // The user record in the licenses table holds the ids of passed exams as hex text, so a
        // plain search finds them.
        QCOMPARE(user.contains(QString(exam)), passed);
        // The first window is destroyed before the second opens, so the pass it shows has to come
        // from what was stored.
        win.reset();
        auto again = Open();
        QVERIFY(again);
        QCOMPARE(Find(*again, exam.constData())->passed, passed);
    }

    void moreThan127CorrectIsSentAs127() {
        auto win = Open();
        QVERIFY(win);
        MExam* screen = Show(*win, Find(*win, kMany));
        QVERIFY(screen);
        Click(screen->StartButton());
        QTRY_VERIFY_WITH_TIMEOUT(screen->Running(), Scaled(5000));
        Answer(screen, QVector<int>(130, 0));
        Click(screen->EndButton());
        QTRY_COMPARE_WITH_TIMEOUT(Results(world, kMany).size(), 1, Scaled(5000));
        const QByteArray report = Results(world, kMany).first();
        // 12 bytes of exam id, 1 byte of count and 130 answers of 13 bytes each, 1703 in all.
        QCOMPARE(report.size(), 12 + 1 + 130 * 13);
        // The count is read as a signed byte, whose largest value is 127; 130 would come out as
        // -126. The text on the screen still gives the full 130.
        QCOMPARE(int(qint8(report.at(12))), 127);
        QCOMPARE(Plain(screen->Result()),
                 QString("› 130 of 130 questions answered correctly; the pass mark was reached."));
    }

    void passingThePrerequisiteOpensWhatFollows() {
        auto win = Open();
        QVERIFY(win);
        WContent* after = Item(*win, kAfter);
        QVERIFY(after);
        WExam* gate = Find(*win, kThree);
        // The gate is the prerequisite exam that stands before the item in the course. Three is
        // placed right before After for this.
        QCOMPARE(after->preqExam, gate);
        // Start is refused while the gate is not passed, and the error view shows a button that
        // leads to that exam.
        win->Start(after);
        MError* error = win->Main()->Error();
        QVERIFY(error->isVisible());
        QVERIFY(error->Exam()->isVisible());
        QTest::mouseClick(error->Exam(), Qt::LeftButton);
        QCOMPARE(win->Current(), static_cast<WContent*>(gate));
        MExam* screen = win->Exam();
        QVERIFY(screen->isVisible());
        QCOMPARE(screen->Current(), gate);
        Begin(screen);
        Answer(screen, {0, 0, 0});
        Click(screen->EndButton());
        QVERIFY(gate->passed);
        // The same call as before now succeeds in the same window, so the pass takes effect
        // without opening the course again.
        win->Start(after);
        QVERIFY(!error->isVisible());
        QCOMPARE(win->Current(), after);
    }

    void goToExamTakesTheKeyboardAlong_data() {
        QTest::addColumn<bool>("keyboard"); // the button pressed with the keyboard, else clicked
        QTest::newRow("pressed with Space") << true;
        QTest::newRow("clicked, the focus on the first row") << false;
    }
    // The error's button leaves with the error view: the keyboard goes on at the exam it opened,
    // and no other row keeps the focus frame.
    void goToExamTakesTheKeyboardAlong() {
        QFETCH(bool, keyboard);
        auto win = Open();
        QVERIFY(win);
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win.get()));
        WContent* after = Item(*win, kAfter);
        QVERIFY(after);
        WExam* gate = Find(*win, kThree);
        // The first row of the page: the head of the folded segment the contents are in.
        QVERIFY(gate->segment);
        QWidget* first = gate->segment->head;
        // Only a visible widget can take the focus, so the test waits for the row before it uses
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(first->isVisible(), Scaled(5000));
        win->Start(after);
        QPushButton* go = win->Main()->Error()->Exam();
        QVERIFY(go->isVisible());
        if (keyboard) {
            // The focus is on the button that is about to disappear. Left alone, Qt would pass it
            // on to some other widget.
            go->setFocus(Qt::TabFocusReason);
            QVERIFY(go->hasFocus());
            QTest::keyClick(go, Qt::Key_Space);
        } else {
            // The focus starts on an unrelated row, so the exam can hold it at the end only if the
            // button's action moves it there.
            first->setFocus(Qt::TabFocusReason);
            QVERIFY(first->hasFocus());
            QTest::mouseClick(go, Qt::LeftButton);
        }
        QCOMPARE(win->Current(), static_cast<WContent*>(gate));
        QVERIFY(win->Exam()->isVisible());
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(
            gate->hasFocus(),
            qPrintable(
                QString("the focus is on %1").arg(focused ? focused->metaObject()->className() : "nothing")));
    }

    void serviceDecidesTheStartOfAnOnlineExam_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("serverError");
        QTest::addColumn<qint64>("countdown"); // 0: the exam starts
        QTest::newRow("no wait") << QByteArray("{}") << false << qint64(0);
        QTest::newRow("x-wait 120") << QByteArray("{\"x_wait\": 120}") << false << qint64(120);
        // A negative wait counts as none, so the exam starts.
        QTest::newRow("negative x-wait") << QByteArray("{\"x_wait\": -5000}") << false << qint64(0);
        // A wait beyond all reason is cut to MaxServerWait, and the cut value is what gets stored
        // and counted down.
        QTest::newRow("absurd x-wait")
            << QByteArray("{\"x_wait\": 900000000000}") << false << MExam::MaxServerWait;
        QTest::newRow("service error")
            << QByteArray("{\"rules\": [{\"host\": \"service\", \"status\": 503}]}") << true << qint64(0);
    }

    void serviceDecidesTheStartOfAnOnlineExam() {
        QFETCH(QByteArray, script);
        QFETCH(bool, serverError);
        QFETCH(qint64, countdown);
        auto win = Open();
        QVERIFY(win);
        // Scripted after the course has opened: the 503 rule matches the service as a whole and
        // could otherwise answer requests made while opening.
        world.Script(script);
        WExam* item = Find(*win, kOnline);
        MExam* screen = Show(*win, item);
        QVERIFY(screen);
        Click(screen->StartButton());
        // Checked before the event loop runs again, so the button has to turn busy in the click
        // itself.
        QVERIFY(screen->StartButton()->Busy());
        QVERIFY(screen->StartButton()->Spinner()->isVisible());
        // Busy: another click asks nothing more.
        QTest::mouseClick(screen->StartButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->StartButton()->Busy(), Scaled(5000));
        // Two clicks were made and one check arrived.
        QCOMPARE(Checks(world), 1);
        const auto& asked = world.sim->Requests();
        const auto check =
            std::find_if(asked.begin(), asked.end(), [](const remote::Request& r) { return r.kind == 50; });
        // The first byte, hex 32, is the kind 50. A second byte follows, then the license id and
        // the exam id, 12 bytes each.
        QCOMPARE(check->body,
                 QByteArray("\x32\x02") + QByteArray::fromHex(kLid) + QByteArray::fromHex(kOnline));
        QCOMPARE(check->headers.value("content-type"), QString("application/octet-stream"));
        QVERIFY(!screen->StartButton()->Spinner()->isVisible());
        QCOMPARE(screen->ServerError()->isVisible(), serverError);
        QCOMPARE(screen->Running(), !serverError && countdown == 0);
        QCOMPARE(screen->WaitLabel()->isVisible(), countdown > 0);
        if (countdown > 0) {
            QCOMPARE(screen->WaitLeft(), countdown);
            // The service's wait is turned into the form a failed attempt has. The exam's own wait
            // is 10 minutes, so an x-wait of 120 stores kNow - 480; adding the 600 seconds again
            // gives kNow + 120.
            QCOMPARE(Meta(kOnline), kNow + countdown - 10 * 60);
            QVERIFY(!screen->StartButton()->isVisible());
            // The stored base gives the same countdown in the next window.
            now += 20;
            win.reset();
            auto again = Open();
            QVERIFY(again);
            // The clock was moved on by 20 seconds between the windows, so the countdown has to be
            // shorter by exactly that.
            QCOMPARE(Show(*again, Find(*again, kOnline))->WaitLeft(), countdown - 20);
        } else if (serverError) {
            QVERIFY(screen->StartButton()->isVisible());
            QCOMPARE(Meta(kOnline), -1);
        } else {
            Click(screen->EndButton());
        }
    }

    void examActiveRefusesToLeave_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("another content") << "content";
        QTest::newRow("back to the course list") << "back";
        QTest::newRow("closing the window") << "close";
        QTest::newRow("a restart (language change, reset)") << "restart";
    }

    void examActiveRefusesToLeave() {
        QFETCH(QString, action);
        auto win = Open();
        QVERIFY(win);
        WExam* item = Find(*win, kEight);
        MExam* screen = Show(*win, item);
        QVERIFY(screen);
        Begin(screen);
        // Two different answers, so that a reset or mixed-up question list is noticed after the
        // refused action.
        Answer(screen, {1, 0});
        // The restart is refused by its return value, and the function it was given for after the
        // close must not run. The other three actions return nothing to check and show in the
        // dialog and the state below.
        if (action == "content")
            QTest::mouseClick(Find(*win, kThree), Qt::LeftButton);
        else if (action == "back")
            QTest::mouseClick(win->Side()->course->back, Qt::LeftButton);
        else if (action == "restart")
            QVERIFY(!restart::Now([] { QFAIL("a refused restart ran what follows the close"); }));
        else
            win->close();
        // A refused restart, like a refused close, must not leave a request behind that would take
        // effect at a later exit.
        QVERIFY(!restart::Asked());
        QTRY_VERIFY_WITH_TIMEOUT(win->findChild<WDialog*>(), Scaled(5000));
        WDialog* dialog = win->findChild<WDialog*>();
        QVERIFY(dialog->isVisible());
        // The dialog's body may be the label itself or a widget around it. findChild does not look
        // at the object it is called on, so both cases are handled.
        QVERIFY(Plain(dialog->Body()->findChild<QLabel*>() ? dialog->Body()->findChild<QLabel*>()
                                                           : qobject_cast<QLabel*>(dialog->Body()))
                    .contains("The exam is not over."));
        // Nothing changed.
        QVERIFY(win->isVisible());
        QVERIFY(win->CourseOpen());
        QVERIFY(win->Side()->course->isVisible());
        QCOMPARE(win->Current(), static_cast<WContent*>(item));
        QVERIFY(screen->Running());
        QCOMPARE(screen->QuestionList().at(0)->Chosen(), 1);
        QCOMPARE(screen->QuestionList().at(1)->Chosen(), 0);
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        // One button, so the dialog informs and offers no way to leave the exam regardless.
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QString("Close"));
        buttons.first()->click();
        // Waits until the dialog is really gone from the window's children, not just hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!win->findChild<WDialog*>(), Scaled(5000));
        // Once it is over, leaving works.
        Click(screen->EndButton());
        win->Start(Find(*win, kThree));
        QCOMPARE(win->Current(), static_cast<WContent*>(Find(*win, kThree)));
    }

    // A start check answered after the learner turned away starts nothing and touches nothing but
    // the retake wait it may carry.
    void aLateStartCheckStartsNothing_data() {
        QTest::addColumn<QString>("away");
        QTest::addColumn<qint64>("wait");
        QTest::newRow("another content") << "content" << qint64(0);
        QTest::newRow("another content, x-wait") << "content" << qint64(120);
        QTest::newRow("course closed") << "back" << qint64(0);
        QTest::newRow("course reopened") << "reopen" << qint64(0);
        QTest::newRow("course reopened, x-wait") << "reopen" << qint64(120);
    }

    void aLateStartCheckStartsNothing() {
        QFETCH(QString, away);
        QFETCH(qint64, wait);
        auto win = Open();
        QVERIFY(win);
        // Holds back the start check alone, by its kind, so other requests, such as those for
        // reopening the course, are still answered.
        world.Script(
            QStringLiteral(R"({"x_wait": %1, "rules": [{"host": "service", "kind": 50, "hold": true}]})")
                .arg(wait)
                .toUtf8());
        // Has to exist before the click, or an answer could pass uncounted.
        Answers checks(win->Net(), IsStartCheck);
        MExam* screen = Show(*win, Find(*win, kOnline));
        QVERIFY(screen);
        Click(screen->StartButton());
        // The check has reached the simulator and waits there. Turning away earlier would not make
        // sure that its answer comes late.
        QTRY_COMPARE_WITH_TIMEOUT(world.sim->Held(), 1, Scaled(5000));
        if (away == "content") {
            QTest::mouseClick(Find(*win, kEight), Qt::LeftButton);
            QCOMPARE(screen->Current(), Find(*win, kEight));
        } else {
            QTest::mouseClick(win->Side()->course->back, Qt::LeftButton);
            QVERIFY(!win->CourseOpen());
            if (away == "reopen") {
                win->Course(QByteArray::fromHex(kLid), QByteArray::fromHex(kCid));
                QTRY_VERIFY_WITH_TIMEOUT(win->Side()->course->isVisible() && win->CourseOpen(),
                                         Scaled(10000));
            }
        }
        world.sim->Release();
        // Everything below says that something did not happen, so it means little until the late
        // answer has arrived in the window.
        QTRY_COMPARE_WITH_TIMEOUT(checks.count, 1, Scaled(5000));
        QVERIFY(!screen->Running());
        // Searches the whole window, so the items rebuilt by a reopened course are checked as well
        // as those of the first opening.
        for (WExam* e : win->findChildren<WExam*>())
            QVERIFY(!e->running);
        QCOMPARE(screen->ExamTimer()->isActive(), false);
        // The learner left, but a wait from the service still counts: 120 seconds are stored as
        // kNow + 120 - 600. An answer without a wait writes nothing.
        QCOMPARE(Meta(kOnline), wait > 0 ? kNow + wait - 10 * 60 : qint64(-1));
        // Nothing holds the window: every content, the way back and the close answer at once.
        QVERIFY(!win->findChild<WDialog*>());
        if (away == "content") {
            win->Start(Find(*win, kThree));
            QCOMPARE(win->Current(), static_cast<WContent*>(Find(*win, kThree)));
        }
        // The online exam shown again starts afresh: no spinner left from the dropped check.
        MExam* again = Show(*win, Find(*win, kOnline));
        QVERIFY(again);
        QVERIFY(!again->StartButton()->Busy());
        QVERIFY(!again->Running());
        // Closing raises the dialog while an exam runs, so a close without one shows that no exam
        // is held as running.
        win->close();
        QVERIFY(!win->findChild<WDialog*>());
    }

    // What happens around a running exam never hides it or ends it, and its item brings it back.
    void nothingHidesARunningExam_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("deleting the last medium played") << "remove";
        QTest::newRow("a late update notice") << "update";
        QTest::newRow("the desktop's stop") << "desktop stop";
        QTest::newRow("the desktop's play toggle") << "desktop toggle";
        QTest::newRow("a failure to show") << "failure";
        QTest::newRow("the side panel going idle") << "idle";
        QTest::newRow("a license handed over") << "import";
        QTest::newRow("the course refreshed again") << "retry";
    }

    void nothingHidesARunningExam() {
        QFETCH(QString, action);
        // Scripted before Open, because the update check goes out with the new window. Holding it
        // lets the test choose the moment the answer arrives.
        if (action == "update")
            world.Script(
                R"({"update": "32-35", "rules": [{"host": "service", "path": "/player/", "hold": true}]})");
        auto win = Open();
        QVERIFY(win);
        // Created after the window whose answers it counts. Nothing is missed, since the update
        // check is held in the simulator.
        Answers updates(win->Net(), IsUpdateCheck);
        WMedia* clip = Clip(*win);
        QVERIFY(clip);
        if (action == "remove") {
            // Makes the clip the last medium played. The exam then takes its place on the screen,
            // but removing the clip still concerns the window's current medium.
            win->Start(clip);
            QCOMPARE(win->CurrentMedia(), clip);
        }
        WExam* item = Find(*win, kEight);
        MExam* screen = Show(*win, item);
        QVERIFY(screen);
        Begin(screen);
        Answer(screen, {1, 0});
        if (action == "remove") {
            win->Remove(clip);
        } else if (action == "update") {
            QTRY_COMPARE_WITH_TIMEOUT(world.sim->Held(), 1, Scaled(5000));
            world.sim->Release();
            QTRY_COMPARE_WITH_TIMEOUT(updates.count, 1, Scaled(5000));
            // The notice is kept back, not dropped; the end of the test looks for it.
            QVERIFY(win->Area()->NoticeHeld());
        } else if (action == "desktop stop") {
            win->MediaKeys()->Controls().stop();
        } else if (action == "desktop toggle") {
            // Both ways the desktop can ask for playback: the toggle and an explicit play.
            win->MediaKeys()->Controls().toggle();
            win->MediaKeys()->Controls().play(true);
        } else if (action == "failure") {
            win->Error(failure::FileRead, 2, QString());
        } else if (action == "idle") {
            win->Idle();
        } else if (action == "retry") {
            win->RetryCourse();
        } else {
            // The license has ids of its own, unlike those of the open course, so the import is a
            // real addition.
            const QString license = world.Path() + "/other.license";
            QVERIFY(WriteFile(
                license, Json(QJsonObject{
                             {"lid", "0f0f0f0f0f0f0f0f0f0f0f0f"},
                             {"info", QJsonObject{{"name", "Other"}}},
                             {"user", QJsonObject()},
                             {"courses", QJsonArray{QJsonObject{{"cid", "1f1f1f1f1f1f1f1f1f1f1f1f"},
                                                                {"info", QJsonObject{{"name", "O"}}}}}}})));
            QVERIFY(win->Side()->Import(license));
        }
        // Lets events queued by the action be handled, so a change that comes a moment later is
        // caught too.
        QTest::qWait(50);
        StillRunning(*win, screen, item);
        QVERIFY(win->Side()->course->isVisible());
        // The exam's own item shows it as it stands.
        QTest::mouseClick(item, Qt::LeftButton);
        StillRunning(*win, screen, item);
        // Only the hand-over and the refresh have something to say ("Import Later.", "Exam Active.").
        QVERIFY(!win->findChild<WDialog*>() || action == "import" || action == "retry");
        Click(screen->EndButton());
        QVERIFY(!screen->Running());
        if (action == "update") {
            // The held notice answers the learner's next step, once.
            QTest::mouseClick(Find(*win, kThree), Qt::LeftButton);
            // The first click after the exam brings the held notice in place of the clicked item.
            // The second click opens the item, so the notice is shown once.
            QVERIFY(win->Main()->Error()->isVisible());
            QCOMPARE(win->Area()->State(), Screen::Shows::Failure);
            QVERIFY(!win->Area()->NoticeHeld());
            QTest::mouseClick(Find(*win, kThree), Qt::LeftButton);
            QCOMPARE(win->Current(), static_cast<WContent*>(Find(*win, kThree)));
        }
    }

    // Building an exam runs no pending event: a click already queued is handled after, in order.
    void aClickQueuedDuringAnExamsBuildWaitsForIt() {
        auto win = Open();
        QVERIFY(win);
        WExam* wide = Find(*win, kWide);
        WExam* eight = Find(*win, kEight);
        const QPoint at = eight->rect().center();
        // Posted and not sent, so it sits in the queue while Start runs; mouseClick would have
        // been handled at once. The queue takes ownership of the event.
        QCoreApplication::postEvent(eight,
                                    new QMouseEvent(QEvent::MouseButtonRelease, at, eight->mapToGlobal(at),
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        win->Start(wide);
        // Had building the exam let events run, the queued click would have been handled inside
        // Start and the other exam would be current here.
        QCOMPARE(win->Current(), static_cast<WContent*>(wide));
        QCOMPARE(win->Exam()->Current(), wide);
        // Seven are the three basic questions of this exam and the four with refused picture
        // names.
        QCOMPARE(win->Exam()->QuestionList().size(), 7);
        // Polling runs the event loop, and now the queued click takes effect. The full eight
        // questions below show that the second build was not mixed with the first.
        QTRY_COMPARE_WITH_TIMEOUT(win->Current(), static_cast<WContent*>(eight), Scaled(5000));
        QCOMPARE(win->Exam()->Current(), eight);
        QCOMPARE(win->Exam()->QuestionList().size(), 8);
    }

    // An exam whose ids the service could not read back is offered as unavailable and never starts.
    void examsWithDamagedIdsAreUnavailable_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("exam id one digit short") << "Short";
        QTest::newRow("question id one digit short") << "BadQuestion";
    }

    void examsWithDamagedIdsAreUnavailable() {
        QFETCH(QString, name);
        auto win = Open();
        QVERIFY(win);
        WExam* item = Named(*win, name);
        QVERIFY(item);
        QVERIFY(item->damaged);
        // A healthy exam of the same course is not marked, so the flag belongs to the item.
        QVERIFY(!Find(*win, kEight)->damaged);
        QTest::mouseClick(item, Qt::LeftButton);
        QVERIFY(!win->Exam()->isVisible());
        // The screen may still hold nothing or another exam; what counts is that the refused one
        // was never put into it.
        QVERIFY(win->Exam()->Current() != item);
        QVERIFY(win->Current() != item);
        MError* error = win->Main()->Error();
        QVERIFY(error->isVisible());
        QVERIFY(error->Support()->isVisible());
        QVERIFY2(Plain(error->Message()).contains("cannot be taken"), qPrintable(Plain(error->Message())));
        QTest::qWait(100);
        QCOMPARE(Checks(world), 0);
    }

    // The screen speaks the interface's language; the Farsi catalogue gives back the screen's
    // original sentences word for word.
    void screenTextsInEveryLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("texts"); // conditions, wait, server error, time over; empty: own
        const QString gap = "     ";
        QTest::newRow("English") << "English" << QStringList();
        QTest::newRow("Arabic") << "Arabic" << QStringList();
        QTest::newRow("Kurdi") << "Kurdi" << QStringList();
        // Farsi is compared word for word; the order is conditions, wait, server error, time over,
        // as in shown. 1:2:5 is the 3725 seconds given to WaitMessage: 3600 + 120 + 5.
        QTest::newRow("Farsi") << "Farsi"
                               << QStringList{QString(QChar(0xE004)) + " گذرانده شده" + gap + QChar(0xE001) +
                                                  " پیش نیاز مطالب بعدی" + gap + QChar(0xE002) +
                                                  " حداقل درصد صحیح: 70" + gap + QChar(0xE000) +
                                                  " مدت آزمون: 20 دقیقه" + gap + QChar(0xE003) +
                                                  " شرکت مجدد: 30 دقیقه",
                                              "› شرکت مجدد در آزمون پس از: \u200E1:2:5\u200E",
                                              "› ارتباط با سرور برقرار نشد.", "› زمان آزمون پایان یافت."};
    }

    void screenTextsInEveryLanguage() {
        QFETCH(QString, lang);
        QFETCH(QStringList, texts);
        const Interface language(lang);
        const QJsonObject item =
            Exam(kEight, "x", {{"preq", 1}, {"mark", 70}, {"time", 20}, {"wait", 30}}, {});
        // Carries all four settings and its own id in the passed list, so all five conditions
        // appear in its line.
        WExam exam(1, item, nullptr, nullptr, QJsonArray{kEight}, nullptr);
        auto win = Open();
        QVERIFY(win);
        MExam* screen = Show(*win, Find(*win, kEight));
        QVERIFY(screen);
        // Two texts come from static functions and two from the labels of the shown screen, so
        // both ways of translating are covered. Keep the order in step with the texts column.
        const QStringList shown{MExam::Conditions(&exam).remove(QRegularExpression("<[^>]*>")),
                                MExam::WaitMessage(3725), Plain(screen->ServerError()),
                                Plain(screen->TimeOver())};
        if (!texts.isEmpty()) {
            QCOMPARE(shown, texts);
            return;
        }
        const bool rtl = lang != "English";
        QCOMPARE(screen->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        for (QString text : shown) {
            // In the language's own script, and none of it the Farsi sentences'. (The condition
            // icons are private-use characters, which count as left-to-right letters.)
            text.remove(QRegularExpression("[\\x{E000}-\\x{E004}]"));
            // The direction is found from the letters of the text itself. A sentence left in
            // English would come out left-to-right in the Arabic and Kurdi interfaces.
            QVERIFY2(bidi::Of(text, Qt::LayoutDirectionAuto) == (rtl ? Qt::RightToLeft : Qt::LeftToRight),
                     qPrintable(text));
            // Direction alone cannot tell these languages from Farsi, which is written
            // right-to-left too. The phrases catch a Farsi sentence left in another catalogue.
            for (const char* farsi : {"گذرانده", "مدت آزمون", "ارتباط", "زمان آزمون", "شرکت مجدد"})
                QVERIFY2(!text.contains(QString::fromUtf8(farsi)), qPrintable(text));
        }
        // The mark, the time and the wait have to survive translation, which fails when a
        // catalogue entry loses its placeholder.
        for (const char* number : {"70", "20", "30"})
            QVERIFY2(shown[0].contains(number), qPrintable(shown[0]));
        QVERIFY2(shown[1].contains("\u200E1:2:5\u200E"), qPrintable(shown[1]));
    }

    // The course's texts read in their own direction whatever the interface's: an English question
    // in a Farsi interface keeps its number first, and its options their radio buttons before them.
    void courseTextsReadInTheirOwnDirection_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("English interface") << "English";
        QTest::newRow("Farsi interface") << "Farsi";
    }

    void courseTextsReadInTheirOwnDirection() {
        QFETCH(QString, lang);
        const Interface language(lang);
        const Qt::LayoutDirection ours = lang == "English" ? Qt::LeftToRight : Qt::RightToLeft;
        auto win = Open();
        QVERIFY(win);
        MExam* screen = Show(*win, Find(*win, kMixed));
        QVERIFY(screen);
        Begin(screen);
        QCOMPARE(screen->layoutDirection(), ours);
        // The exam's name is English, so its title reads left-to-right in either interface, while
        // the line of conditions belongs to the interface and follows it.
        QCOMPARE(Direction(screen->Title()), Qt::LeftToRight);
        QCOMPARE(Direction(screen->Feature()), ours);
        const QList<WQuestion*>& list = screen->QuestionList();
        QCOMPARE(list.size(), 2);
        const Qt::LayoutDirection expected[] = {Qt::LeftToRight, Qt::RightToLeft};
        // Digits and a full stop have no strong direction, so an invisible mark comes before the
        // number: U+200E for the English question and U+200F for the Farsi one. It holds the
        // number at the side where the question begins.
        const char* number[] = {"\u200E1. ", "\u200F2. "};
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(list[i]->layoutDirection(), expected[i]);
            const QLabel* text = list[i]->findChild<QLabel*>();
            QCOMPARE(Direction(text), expected[i]);
            QVERIFY2(Plain(text).startsWith(QString::fromUtf8(number[i])), qPrintable(Plain(text)));
        }
        // Each option's radio button stands where its text begins; digits alone read as their question.
        const QList<QPair<int, QVector<Qt::LayoutDirection>>> options{
            {0, {Qt::LeftToRight, Qt::LeftToRight, Qt::LeftToRight, Qt::LeftToRight}},
            {1, {Qt::RightToLeft, Qt::LeftToRight}}};
        for (const auto& [q, directions] : options) {
            for (int i = 0; i < directions.size(); ++i) {
                QAbstractButton* radio = list[q]->group->button(i);
                // Button and label share a parent, so their x positions can be compared directly.
                QLabel* label = radio->parentWidget()->findChild<QLabel*>();
                QCOMPARE(Direction(label), directions[i]);
                const bool radioFirst =
                    directions[i] == Qt::LeftToRight ? radio->x() < label->x() : radio->x() > label->x();
                QVERIFY2(radioFirst, qPrintable(QString("question %1 option %2").arg(q).arg(i)));
            }
        }
    }

    // The view's own buttons (the title bar's and the side panel's toggle) float over the screen:
    // nothing of the exam may lie under them, scrolled to its end or not.
    void nothingOfTheExamUnderTheViewsButtons() {
        auto win = Open();
        QVERIFY(win);
        // Small enough for eight questions to need scrolling, so the scroll bar and both ends of
        // the page come into play.
        win->resize(700, 420);
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        MExam* screen = Show(*win, Find(*win, kEight));
        QVERIFY(screen);
        Begin(screen);
        // Gathers the panel toggle and each button found in the head, so one added there later is
        // checked without a change here.
        QList<QWidget*> buttons{win->Main()->Side()};
        for (BButton* b : win->Main()->Head()->findChildren<BButton*>())
            buttons << b;
        for (int end : {0, 1}) {
            screen->verticalScrollBar()->setValue(end ? screen->verticalScrollBar()->maximum() : 0);
            // Lets the scrolling and any pending layout take effect before positions are read.
            QApplication::processEvents();
            for (QWidget* part : {static_cast<QWidget*>(screen->viewport()),
                                  static_cast<QWidget*>(screen->verticalScrollBar())}) {
                // Exam parts and buttons have different parents, so both are mapped to the main
                // view before the rectangles are compared.
                const QRect area(part->mapTo(win->Main(), QPoint()), part->size());
                for (QWidget* b : buttons) {
                    if (!b->isVisibleTo(win->Main()))
                        continue;
                    const QRect button(b->mapTo(win->Main(), QPoint()), b->size());
                    QVERIFY2(!area.intersects(button),
                             qPrintable(
                                 QString("%1 under %2").arg(part->metaObject()->className(), b->toolTip())));
                }
            }
        }
        QVERIFY(win->Main()->Side()->isVisible()); // the case that matters was seen
    }

    void optionsFillTheGridAtRandom() {
        auto win = Open();
        QVERIFY(win);
        // Two options on four cells can stand in 4 × 3 = 12 ways. If they are drawn evenly, thirty
        // rounds with fewer than four different ones are practically impossible, so the limit
        // below does not make the test fail by chance.
        QSet<QPair<int, int>> arrangements;
        for (int round = 0; round < 30; ++round) {
            // Another exam between two shows builds the screen anew.
            Show(*win, Find(*win, kEight));
            // The question widgets of the round before are gone after the rebuild, so the list is
            // read again each time.
            MExam* screen = Show(*win, Find(*win, kWide));
            QVERIFY(screen);
            WQuestion* two = screen->QuestionList().at(0);
            QCOMPARE(two->Options(), 2);
            QCOMPARE(two->group->buttons().size(), 2);
            QVERIFY(two->Cell(0) != two->Cell(1));
            QVERIFY(two->Cell(0) >= 0 && two->Cell(0) < 4 && two->Cell(1) >= 0 && two->Cell(1) < 4);
            arrangements.insert({two->Cell(0), two->Cell(1)});
            // Six options: all shown in three rows, the correct one among them.
            WQuestion* six = screen->QuestionList().at(1);
            QCOMPARE(six->group->buttons().size(), 6);
            QSet<int> cells;
            for (int i = 0; i < 6; ++i)
                cells.insert(six->Cell(i));
            // Six options fill the cells 0 to 5 with no gap and no cell used twice. The set would
            // be smaller if two shared a cell.
            QCOMPARE(cells, (QSet<int>{0, 1, 2, 3, 4, 5}));
            QVERIFY(six->findChild<QLabel*>("answer"));
        }
        // 12 arrangements are possible; thirty draws from the system's generator find several.
        QVERIFY2(arrangements.size() >= 4, qPrintable(QString::number(arrangements.size())));
    }

    void questionPicturesOnlyFromTheCourseFolder() {
        auto win = Open();
        QVERIFY(win);
        MExam* screen = Show(*win, Find(*win, kWide));
        QVERIFY(screen);
        const QList<WQuestion*>& list = screen->QuestionList();
        QCOMPARE(list.size(), 7);
        // No image widget and an image widget without a picture both count as not shown, so the
        // test does not depend on how a refused name is handled.
        auto picture = [](WQuestion* q) {
            auto* image = q->findChild<LImage*>("image");
            return image && !image->pixmap(Qt::ReturnByValue).isNull();
        };
        // The good picture is awaited first. It proves that pictures are loaded at all, and the
        // pause after it gives the refused ones time to appear wrongly.
        QTRY_VERIFY_WITH_TIMEOUT(picture(list.at(2)), Scaled(5000));
        QCOMPARE(list.at(2)->findChild<LImage*>("image")->Natural(), QSize(40, 20));
        QTest::qWait(300);
        // Indexes 3 to 6 are the questions added in initTestCase with names that lead out of the
        // folder or into a subfolder.
        for (int i = 3; i < 7; ++i)
            QVERIFY2(!picture(list.at(i)), qPrintable(QString::number(i)));
        // Refused names are not asked of the service either.
        for (const remote::Request& r : world.sim->Requests())
            QVERIFY2(!r.path.contains("outside") && !r.path.contains("sub"), qPrintable(r.path));
    }
};

QTEST_MAIN(TestWinExam)
#include "tst_win_exam.moc"
