// The interface languages as a reader meets them: the first-start chooser names each language in
// its own script and stores `langs`' own value, counts take the noun form their number asks for,
// read back through the compiled catalogues, and Qt's own dialogs speak the interface language
// where Debian ships Qt's catalogue for it.
#include "app/Main.h"
#include "base/Configs.h"
#include "exams/MExam.h"
#include "library/WContent.h"
#include "support/ScratchLibrary.h"
#include "support/Timing.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

constexpr int kMinutesPerHour = 60;
constexpr int kMinutesPerDay = 24 * kMinutesPerHour;

// One entry of the chooser as it was offered.
struct Entry {
    QString shown;
    QString stored;
    int inkLeft = -1; // the first and last columns of the entry's row that hold text, in the viewport
    int inkRight = -1;
    QRect row;
};

// The columns of `image` inside `rect` whose colour differs from the row's own corner pixel.
std::pair<int, int> InkColumns(const QImage& image, const QRect& rect) {
    const QRgb background = image.pixel(rect.topLeft());
    int left = -1;
    int right = -1;
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            if (image.pixel(x, y) != background) {
                left = left < 0 ? x : left;
                right = x;
                break;
            }
    return {left, right};
}

QString StoredLanguage() {
    QSqlQuery q;
    q.exec(QStringLiteral("SELECT val FROM configs WHERE key='plang'"));
    return q.next() ? QString::fromUtf8(q.value(0).toByteArray()) : QString();
}

// The interface in `lang` while it lives, Qt's catalogue with it.
class Interface {
public:
    explicit Interface(const QString& lang) : catalogue(Main::Translate(lang)) {}
    ~Interface() {
        delete catalogue;
        CONFS->ltr = true;
    }

private:
    QTranslator* catalogue;
};

} // namespace

class TestLanguages : public QObject {
    Q_OBJECT

    ScratchLibrary library;

    // The real chooser, opened as at a first start; the row `pick` is chosen and "Select" pressed
    // as soon as it shows. Returns what it offered.
    QList<Entry> Choose(int pick) {
        QList<Entry> offered;
        QTimer::singleShot(0, [&offered, pick] {
            QWidget* dialog = QApplication::activeModalWidget();
            auto* list = dialog ? dialog->findChild<QListWidget*>() : nullptr;
            if (!list)
                return; // the test fails on the empty list; the dialog stays for the guard below
            const QImage image = list->viewport()->grab().toImage();
            for (int i = 0; i < list->count(); ++i) {
                const QRect rect = list->visualItemRect(list->item(i));
                const qreal ratio = image.devicePixelRatio();
                Entry e;
                e.shown = list->item(i)->text();
                e.stored = list->item(i)->data(Qt::UserRole).toString();
                e.row = QRect(rect.topLeft() * ratio, rect.size() * ratio);
                std::tie(e.inkLeft, e.inkRight) = InkColumns(image, e.row);
                offered << e;
            }
            list->setCurrentRow(pick);
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QLatin1String("Select"))
                    button->click();
        });
        // A chooser that never closes ends the test instead of hanging it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* open = QApplication::activeModalWidget())
                open->close();
        });
        guard.start(timing::Scaled(20000));
        Main::ChooseLanguage();
        return offered;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(library.Open(), qPrintable(library.Error()));
        CONFS = new Configs;
        CONFS->Load();
        Main::Look(*qApp);
    }

    void chooserNamesEachLanguageInItsOwnScript_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("Arabic") << 0 << "العربية"
                                << "Arabic" << true;
        QTest::newRow("English") << 1 << "English"
                                 << "English" << false;
        QTest::newRow("Farsi") << 2 << "فارسی"
                               << "Farsi" << true;
        QTest::newRow("Kurdi") << 3 << "کوردی"
                               << "Kurdi" << true;
    }
    void chooserNamesEachLanguageInItsOwnScript() {
        QFETCH(int, row);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        QFETCH(bool, rtl);
        const QList<Entry> offered = Choose(row);
        QCOMPARE(offered.size(), langs.size());
        for (int i = 0; i < offered.size(); ++i)
            QCOMPARE(offered[i].stored, langs[i]);
        const Entry& e = offered[row];
        QCOMPARE(e.shown, shown);
        // The chosen language is stored by `langs`' own name, not by the name shown.
        QCOMPARE(CONFS->plang, stored);
        QCOMPARE(StoredLanguage(), stored);
        // The entry starts where its script starts: a right-to-left name is drawn against the
        // row's right end, a left-to-right one against its left end.
        QVERIFY2(e.inkLeft >= 0, qPrintable(shown));
        const int before = e.inkLeft - e.row.left();
        const int after = e.row.right() - e.inkRight;
        QVERIFY2(
            rtl ? after < before : before < after,
            qPrintable(QStringLiteral("%1: %2 px before, %3 px after").arg(shown).arg(before).arg(after)));
    }

    // Arabic counts: 1 and 2 take the singular and dual words, with no digit; 3 to 10 the plural; 11
    // to 99 the singular in the accusative; 100 the singular again. English and Farsi keep one text.
    void countsTakeTheirPluralForms_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<qint64>("wait"); // minutes
        QTest::addColumn<QString>("waitText");
        QTest::addColumn<qint64>("length"); // minutes
        QTest::addColumn<QString>("lengthText");
        QTest::newRow("Arabic 1") << "Arabic" << qint64(1) << "دقيقة واحدة" << qint64(1)
                                  << "مدة الاختبار: دقيقة واحدة";
        QTest::newRow("Arabic 2") << "Arabic" << qint64(2) << "دقيقتين" << qint64(2)
                                  << "مدة الاختبار: دقيقتان";
        QTest::newRow("Arabic 3") << "Arabic" << qint64(3) << "3 دقائق" << qint64(3)
                                  << "مدة الاختبار: 3 دقائق";
        QTest::newRow("Arabic 11") << "Arabic" << qint64(11) << "11 دقيقة" << qint64(11)
                                   << "مدة الاختبار: 11 دقيقة";
        QTest::newRow("Arabic 100") << "Arabic" << qint64(100) * kMinutesPerDay << "100 يوم" << qint64(100)
                                    << "مدة الاختبار: 100 دقيقة";
        QTest::newRow("Arabic 1 hour") << "Arabic" << qint64(kMinutesPerHour + 1) << "ساعة واحدة"
                                       << qint64(10) << "مدة الاختبار: 10 دقائق";
        QTest::newRow("Arabic 2 hours") << "Arabic" << qint64(2 * kMinutesPerHour) << "ساعتين" << qint64(101)
                                        << "مدة الاختبار: 101 دقيقة";
        QTest::newRow("Arabic 3 hours")
            << "Arabic" << qint64(3 * kMinutesPerHour) << "3 ساعات" << qint64(0) << "";
        QTest::newRow("Arabic 2 days")
            << "Arabic" << qint64(2 * kMinutesPerDay) << "يومين" << qint64(0) << "";
        QTest::newRow("Arabic 11 days")
            << "Arabic" << qint64(11 * kMinutesPerDay) << "11 يومًا" << qint64(0) << "";
        QTest::newRow("English 1") << "English" << qint64(1) << "1 min" << qint64(1) << "Time limit: 1 min";
        QTest::newRow("English 2 days")
            << "English" << qint64(2 * kMinutesPerDay) << "2 d" << qint64(2) << "Time limit: 2 min";
        QTest::newRow("Farsi 1") << "Farsi" << qint64(1) << "1 دقیقه" << qint64(1) << "مدت آزمون: 1 دقیقه";
        QTest::newRow("Farsi 3 hours")
            << "Farsi" << qint64(3 * kMinutesPerHour) << "3 ساعت" << qint64(11) << "مدت آزمون: 11 دقیقه";
        QTest::newRow("Kurdi 2") << "Kurdi" << qint64(2) << "2 خولەک" << qint64(2)
                                 << "ماوەی تاقیکردنەوە: 2 خولەک";
    }
    void countsTakeTheirPluralForms() {
        QFETCH(QString, lang);
        QFETCH(qint64, wait);
        QFETCH(QString, waitText);
        QFETCH(qint64, length);
        QFETCH(QString, lengthText);
        const Interface language(lang);
        QCOMPARE(MExam::WaitLength(wait), waitText);
        WExam exam(1, QJsonObject{{"type", "exm"}, {"_id", "0123456789abcdef01234567"}}, nullptr, nullptr,
                   QJsonArray(), nullptr);
        exam.time = length;
        // The condition's icon and a space come first; the tags around it are the head's markup.
        const QString condition = MExam::Conditions(&exam).remove(QRegularExpression("<[^>]*>"));
        QCOMPARE(condition, length ? QString(QChar(0xE000)) + ' ' + lengthText : QString());
    }

    // Qt's standard buttons and the file chooser in the interface language; Sorani, for which Qt
    // has no catalogue, keeps Qt's English. Every right-to-left interface lays Qt's windows out so;
    // the interface's end takes Qt's catalogue with it.
    void qtDialogsSpeakTheInterfaceLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("Farsi") << "Farsi"
                               << "تأیید"
                               << "انصراف" << true;
        QTest::newRow("Arabic") << "Arabic"
                                << "حسنًا"
                                << "ألغِ" << true;
        QTest::newRow("Kurdi keeps Qt's English") << "Kurdi"
                                                  << "OK"
                                                  << "Cancel" << true;
        QTest::newRow("English") << "English"
                                 << "OK"
                                 << "Cancel" << false;
    }
    void qtDialogsSpeakTheInterfaceLanguage() {
        QFETCH(QString, lang);
        QFETCH(QString, ok);
        QFETCH(QString, cancel);
        QFETCH(bool, rtl);
        {
            const Interface language(lang);
            QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), ok);
            QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), cancel);
            QCOMPARE(QApplication::layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
            // The license file chooser: Qt's own, as the offscreen and most desktops' themes give it.
            QFileDialog chooser;
            chooser.setOption(QFileDialog::DontUseNativeDialog);
            chooser.setFileMode(QFileDialog::ExistingFile);
            auto* box = chooser.findChild<QDialogButtonBox*>();
            QVERIFY(box);
            QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), cancel);
            QCOMPARE(chooser.layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        }
        QDialogButtonBox after(QDialogButtonBox::Cancel);
        QCOMPARE(after.button(QDialogButtonBox::Cancel)->text(), QString("Cancel"));
        QCOMPARE(QApplication::layoutDirection(), Qt::LeftToRight);
    }
};

QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
