#include "app/Main.h"
#include "base/Build.h"

#include "app/Hooks.h"
#include "app/Instance.h"
#include "app/Win.h"
#include "base/Bidi.h"
#include "base/Configs.h"
#include "base/Database.h"
#include "base/Edition.h"
#include "base/Network.h"
#include "base/Restart.h"
#include "library/License.h"
#include "library/WSide.h"
#include "platform/HeapArenas.h"
#include "widgets/WDialog.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <optional>

const QString API = QStringLiteral("https://") + Edition::Current().serviceHost +
                    QStringLiteral("/?p=%1&v=%2&u=%3")
                        .arg(build::Platform)
                        .arg(build::Number)
                        .arg(Edition::Current().publisherId);

// The bundle lives in a static library; nothing else references it, so pull it in by name.
static void InitResources() {
    Q_INIT_RESOURCE(tarnel);
}

namespace Main {

QString StyleSheet() {
    InitResources();
    QFile file(QStringLiteral(":/skin/style"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString sheet;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString rule = line.trimmed();
        if (!rule.isEmpty() && !rule.startsWith(QLatin1String("/*")))
            sheet += rule;
    }
    return sheet;
}

void Identity() {
    QCoreApplication::setApplicationName(QStringLiteral("TarnelPlayer"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::Version));
}

void Prepare() {
    // Before anything asks for the data folder: without the name, Qt derives the folder from the
    // executable's file name, and a start through a link of another name would find another one.
    Identity();
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

void Look(QApplication& app) {
    InitResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/font/fn.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/font/fb.ttf"));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    Identity();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/skin/icon")));
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::Disabled, QPalette::Light, QColor(0, 0, 0, 0));
    QApplication::setPalette(palette);
    app.setStyleSheet(StyleSheet());
}

namespace {

// Each language named in its own script, for a reader who reads no other; what is stored stays
// `langs`' own value. (QLocale's native names say "American English" and "کوردیی ناوەندی".)
const QHash<QString, QString>& NativeNames() {
    static const QHash<QString, QString> names = {
        {QStringLiteral("Arabic"), QStringLiteral("العربية")},
        {QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("Farsi"), QStringLiteral("فارسی")},
        {QStringLiteral("Kurdi"), QStringLiteral("کوردی")},
    };
    return names;
}

// Each entry starts at the side its own script starts from, whatever the chooser's direction.
QListWidgetItem* LanguageEntry(const QString& lang) {
    const QString name = NativeNames().value(lang, lang);
    auto* item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, lang);
    const bool rtl = bidi::Of(name, Qt::LeftToRight) == Qt::RightToLeft;
    item->setTextAlignment(Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft));
    return item;
}

// Qt's own texts (the file chooser, the standard buttons) in the language of the program's own
// catalogue `own`, from the catalogue Debian ships for it: a language Qt has none for (Sorani) keeps
// Qt's English. It goes with `own`: deleting that removes both.
void TranslateQt(QTranslator& own) {
    if (own.language().isEmpty())
        return;
    auto* qt = new QTranslator(&own);
    if (qt->load(QLocale(own.language()), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

} // namespace

void ChooseLanguage() {
    WDialog dialog;
    dialog.Head()->setText(QCoreApplication::applicationName() + QStringLiteral(" Language"));
    dialog.Head()->show();
    auto* list = new QListWidget;
    dialog.SetBody(list);
    const QString system = QLocale::languageToString(QLocale::system().language());
    for (const QString& lang : langs) {
        list->addItem(LanguageEntry(lang));
        if (lang == system)
            list->setCurrentRow(list->count() - 1);
    }
    if (list->currentRow() < 0)
        list->setCurrentRow(1);
    // The button deletes its dialog later; this one lives on the stack, so it only closes.
    QObject::connect(dialog.AddButton(QStringLiteral("Select")), &QPushButton::clicked, &dialog,
                     &QDialog::close);
    Hooks::ModalOpening(&dialog);
    dialog.exec();
    CONFS->Lang(list->currentItem()->data(Qt::UserRole).toString());
}

QTranslator* Translate(const QString& lang) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral(":/qm/") + lang + QStringLiteral(".qm"))) {
        // Installed first, so that where both catalogues say a thing the program's own is heard.
        TranslateQt(*translator);
        QCoreApplication::installTranslator(translator);
    }
    CONFS->ltr = QCoreApplication::translate("Main", "direction") == QLatin1String("ltr");
    return translator;
}

namespace {

// A message of start-up or of the end of the run, already translated, with one button that closes
// it; shown without a window, so it blocks until closed.
void Tell(const QString& message, const char* button) {
    WDialog dialog;
    QObject::connect(dialog.AddButton(QCoreApplication::translate("Main", button)), &QPushButton::clicked,
                     &dialog, &QDialog::close);
    dialog.Message(QStringLiteral("<div>") + message + QStringLiteral("</div>"), false);
    Hooks::ModalOpening(&dialog);
    dialog.exec();
}

void Tell(const char* message, const char* button) {
    Tell(QCoreApplication::translate("Main", message), button);
}

// A library that reads but cannot be written is said once, in its own language, before the window:
// the program goes on with what it reads, and the person knows that nothing they change is kept
// and which folder to mend.
void TellReadOnly() {
    const QString folder = QDir::toNativeSeparators(Database::DataDir()).toHtmlEscaped();
    Tell(QCoreApplication::translate("Main", "Library Read Only %1.").arg(bidi::Ltr(folder)),
         "Continue Read Only");
}

// What other starts hand over, a batch at a time (`Instance::Asked`): the window comes forward,
// each license is imported, and the files that could not be are named in one dialog, each with
// what is wrong with it. Failures of a later batch join that dialog while it is open, so a person
// who opened many files at once closes one dialog, not one for each.
class HandOvers {
public:
    explicit HandOvers(Win& win) : win(win) {}

    void Take(const QStringList& licenses) {
        ComeForward();
        QStringList failed;
        bool imported = false;
        for (const QString& license : licenses) {
            if (license.isEmpty())
                continue; // only the wish to see the window
            const QString error = License::Import(license);
            if (error.isEmpty())
                imported = true;
            else
                failed << Failure(license, error);
        }
        if (imported)
            win.Side()->Imported();
        if (!failed.isEmpty())
            Tell(failed);
    }

private:
    // The files the dialog names at most; the rest are an ellipsis, and the dialog still fits.
    static constexpr int MaxListed = 8;

    void ComeForward() {
        win.setWindowState(win.windowState() & ~Qt::WindowMinimized);
        win.show();
        win.raise();
        win.activateWindow();
    }

    static QString Failure(const QString& license, const QString& error) {
        return QStringLiteral("<div><b>") + bidi::Ltr(QFileInfo(license).fileName().toHtmlEscaped()) +
               QStringLiteral("</b></div><div>") + error.toHtmlEscaped() + QStringLiteral("</div>");
    }

    void Tell(const QStringList& failed) {
        const bool open = dialog && dialog->isVisible();
        if (!open) {
            if (dialog)
                dialog->deleteLater(); // closed without its button
            failures.clear();
        }
        failures += failed;
        QString text = failures.mid(0, MaxListed).join(QString());
        if (failures.size() > MaxListed)
            text += QStringLiteral("<div>&#8230;</div>");
        if (open) {
            dialog->Message(text, false);
            return;
        }
        dialog = new WDialog(&win);
        dialog->Button(QCoreApplication::translate("Main", "OK"))->Message(text);
        Hooks::DialogOpened(dialog);
    }

    Win& win;
    // The dialog of the failures so far, while it is there, and what it lists.
    QPointer<WDialog> dialog;
    QStringList failures;
};

} // namespace

int DatabaseFailed() {
    Tell("DbErr.", "Close APP");
    return ExitDatabase;
}

int RestartFailed() {
    std::fprintf(stderr, "TarnelPlayer: could not start again: %s\n",
                 QCoreApplication::applicationFilePath().toLocal8Bit().constData());
    Tell("Restart Failed.", "OK");
    return ExitRestart;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{"h", "help"}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringList{"v", "version"},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption import(QStringLiteral("import"),
                                    QStringLiteral("Add the courses of a license file."),
                                    QStringLiteral("FILE"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(import);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A license file to add, as --import does."),
                                 QStringLiteral("[FILE]"));
    const auto fail = [&line](const QString& why) {
        std::fprintf(stderr, "TarnelPlayer: %s\nTry 'TarnelPlayer --help'.\n", why.toLocal8Bit().constData());
        line.exit = ExitUsage;
        return line;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        // Written here: the parser's own help wants an application object, and this needs none.
        std::printf("Usage: TarnelPlayer [options] [FILE]\n"
                    "A player for video and audio courses.\n\n"
                    "Options:\n"
                    "  -h, --help          Show this help and exit.\n"
                    "  -v, --version       Show the version and exit.\n"
                    "  --import <FILE>     Add the courses of a license file.\n\n"
                    "Arguments:\n"
                    "  FILE                A license file to add, as --import does.\n");
        line.exit = 0;
        return line;
    }
    if (parser.isSet(version)) {
        std::printf("TarnelPlayer %s (build %d)\n", build::Version, build::Number);
        line.exit = 0;
        return line;
    }
    QStringList files = parser.positionalArguments();
    if (parser.isSet(import))
        files.prepend(parser.value(import));
    if (files.size() > 1)
        return fail(QStringLiteral("one license file at a time"));
    if (!files.isEmpty()) {
        line.import = files.first();
        if (!QFileInfo(line.import).isFile()) {
            std::fprintf(stderr, "TarnelPlayer: no such file: %s\n", line.import.toLocal8Bit().constData());
            line.exit = ExitNoFile;
        }
    }
    return line;
}

QString ImportArgument(const QString& path) {
    if (path.isEmpty())
        return QString();
    const QString message = License::Import(path);
    std::fprintf(stderr, "%s\n", message.isEmpty() ? "imported" : message.toUtf8().constData());
    return message;
}

int Run(int argc, char** argv) {
    // Before the application object: --help and --version need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = ParseCommandLine(arguments);
    if (line.exit >= 0)
        return line.exit;
    HeapArenas::Limit(); // before the first thread
    Prepare();
    // The reading of the system's roots goes on beside the application object's making and the
    // window's building. Every way out of this function waits for it, before the application
    // object goes: that is made after it begins, so it is declared before and made in place.
    std::optional<QApplication> app;
    const Network::Prefetching reading = Network::Prefetch();
    app.emplace(argc, argv);
    Hooks::ApplicationUp();
    // The same folder the database is opened in, whatever this program's file is called.
    Instance instance(Database::DataDir());
    if (!instance.Claim()) {
        if (!instance.HandOver(line.import)) {
            std::fprintf(stderr, "TarnelPlayer: another instance holds this library and does not answer\n");
            return ExitBusy;
        }
        std::fprintf(stderr, "handed over to the running instance\n");
        return 0;
    }
    Look(*app);
    if (!Database::Open())
        return DatabaseFailed();
    Database::Schema();
    CONFS = new Configs; // lives until the process ends
    CONFS->Load();
    if (CONFS->plang.isEmpty())
        ChooseLanguage();
    std::unique_ptr<QTranslator> translator(Translate(CONFS->plang));
    if (Database::ReadOnly())
        TellReadOnly();
    // The painter draws the video unless the setting asks for OpenGL; a window without an OpenGL
    // surface shows sooner and keeps the system's OpenGL driver (tens of megabytes with a software
    // one) out of the process. The first OpenGL picture gives the window its surface.
    if (!CONFS->vgpu)
        QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    const QString imported = ImportArgument(line.import);
    int result = 0;
    {
        Win win;
        if (!imported.isEmpty())
            (new WDialog(&win))->Button(QCoreApplication::translate("Main", "OK"))->Message(imported);
        // Other starts' licenses, or only their wish to see the window.
        HandOvers handOvers(win);
        QObject::connect(&instance, &Instance::Asked, &win,
                         [&handOvers](const QStringList& licenses) { handOvers.Take(licenses); });
        // Hand-overs that came while the language was chosen or the window was built.
        instance.Accept();
        Hooks::WindowUp(&win);
        result = app->exec();
    }
    if (restart::Asked()) {
        // The new process starts once this one has let go of the library: the window has stored
        // what it keeps, the database is closed and the lock is free.
        Database::Close();
        instance.Release();
        if (!restart::Start())
            return RestartFailed();
    }
    return result;
}

} // namespace Main
