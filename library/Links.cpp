/*
 * Lets a link reach the desktop only after a check of its scheme; clicks in an attached label take
 * the same path through Open.
 */
#include "library/Links.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace Links {

bool Allowed(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QString scheme = parsed.scheme().toLower();
    // A mail link has no host; its address is the path, so "mailto:?subject=x" is refused.
    if (scheme == QLatin1String("mailto"))
        return !parsed.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !parsed.host().isEmpty();
}

bool Open(const QString& url) {
    if (!Allowed(url))
        return false;
    return QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode));
}

void Attach(QLabel* label) {
    // With this on, QLabel would open links itself and not emit linkActivated.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { Open(link); });
}

} // namespace Links
