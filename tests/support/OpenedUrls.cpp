/*
 * Registers itself with QDesktopServices for each scheme, so URLs the program opens reach the Open
 * slot, found by its name, until the destructor unregisters it.
 */
#include "support/OpenedUrls.h"

#include <QDesktopServices>

OpenedUrls::OpenedUrls(const QStringList& schemes) : schemes(schemes) {
    for (const QString& s : schemes)
        QDesktopServices::setUrlHandler(s, this, "Open");
}

OpenedUrls::~OpenedUrls() {
    for (const QString& s : schemes)
        QDesktopServices::unsetUrlHandler(s);
}

QStringList OpenedUrls::Texts() const {
    QStringList texts;
    for (const QUrl& u : urls)
        texts << u.toString();
    return texts;
}

void OpenedUrls::Open(const QUrl& url) {
    urls << url;
}
