#pragma once

#include <QString>
#include <QStringList>

#include "base/Configs.h"

class QApplication;
class QTranslator;

// The service base address: "https://" + service host + "/?p=%1&v=%2&u=%3", filled with the
// platform code, the build number and the publisher identifier.
extern const QString API;
// The interface languages (`langs`, index 1 the fallback) are the settings' own: base/Configs.h.

// The process start-up, step by step, so each step can be exercised on its own.
namespace Main {

int Run(int argc, char** argv);

// Exit statuses of a refused command line.
constexpr int ExitUsage = 2;  // an unknown option, a missing value, more than one file
constexpr int ExitNoFile = 3; // the license file named is not there
constexpr int ExitBusy = 4;   // another instance holds the library and does not take the hand-over
// Exit statuses of a run that could not go on.
constexpr int ExitDatabase = 5; // the library's database could not be opened
constexpr int ExitRestart = 6;  // asked to start anew, the new process could not be started

// What the command line asks: `exit` >= 0 ends the process at once with that status (help,
// version, or a refused line, already explained on the standard streams); `import` names a license
// file to add.
struct CommandLine {
    int exit = -1;
    QString import;
};
CommandLine ParseCommandLine(const QStringList& arguments);

void Prepare();                              // before the application object exists
void Identity();                             // the name the data folder is derived from, the version
void Look(QApplication& app);                // fonts, identity, palette, style sheet
QString StyleSheet();                        // the global style sheet
void ChooseLanguage();                       // first-run language chooser
QTranslator* Translate(const QString& lang); // installs the catalogue and derives `ltr`
int DatabaseFailed();                        // the "DbErr." dialog; returns ExitDatabase
int RestartFailed();                         // says the new process did not start; returns ExitRestart
// Imports the license named after "--import"; returns the message to show, empty on success.
QString ImportArgument(const QString& path);

} // namespace Main
