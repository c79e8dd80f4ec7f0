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

void Prepare();                              // before the application object exists
void Look(QApplication& app);                // fonts, identity, palette, style sheet
QString StyleSheet();                        // the global style sheet
void ChooseLanguage();                       // first-run language chooser
QTranslator* Translate(const QString& lang); // installs the catalogue and derives `ltr`
int DatabaseFailed();                        // the "DbErr." dialog; returns its result
// Imports the license named after "--import"; returns the message to show, empty on success.
QString ImportArgument(const QStringList& arguments);

} // namespace Main
