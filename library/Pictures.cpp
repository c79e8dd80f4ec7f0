#include "library/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>

Pictures::Pictures(QNetworkAccessManager* net, const QString& api, const QString& folder, QObject* parent)
    : QObject(parent), net(net), api(api), folder(folder) {}

Pictures::~Pictures() {
    const QHash<QNetworkReply*, std::function<void()>> running = std::move(pending);
    pending.clear();
    for (auto it = running.begin(); it != running.end(); ++it) {
        QNetworkReply* reply = it.key();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
}

bool Pictures::Safe(const QString& name) {
    // "." names the folder itself, which the viewers would then try to read as a picture.
    if (name.trimmed().isEmpty() || name.trimmed() == QLatin1String(".") || QDir::isAbsolutePath(name))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}

void Pictures::Image(const QString& name, const std::function<void()>& done) {
    if (name.isEmpty() || !Safe(name)) {
        done();
        return;
    }
    const QString file = QDir(folder).filePath(name);
    // A link counts as present whether or not it leads anywhere, so nothing is written through it.
    const QFileInfo there(file);
    if (there.exists() || there.isSymLink()) {
        done();
        return;
    }
    // The picture path goes in front of the service's usual query keys.
    const QString path = QStringLiteral("img/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
    QString address = api;
    const int query = address.indexOf(QLatin1Char('?'));
    if (query < 0)
        address += path;
    else
        address.insert(query, path);
    QNetworkReply* reply = net->get(QNetworkRequest(QUrl(address)));
    replycap::Hold(reply, AnswerCeiling);
    pending.insert(reply, done);
    connect(reply, &QNetworkReply::finished, this, [this, reply, file] { Finished(reply, file); });
    connect(reply, &QObject::destroyed, this, [this, reply] { Gone(reply); });
    if (reply->isFinished())
        Finished(reply, file);
}

void Pictures::Finished(QNetworkReply* reply, const QString& file) {
    const auto it = pending.find(reply);
    if (it == pending.end())
        return;
    const std::function<void()> done = it.value();
    pending.erase(it);
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
    // Redirects are not followed, so a 3xx answer carries no picture either.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status < 300 && !QFileInfo(file).isSymLink()) {
        // Written aside and renamed, so an interrupted write never leaves a file that would count
        // as complete from then on.
        // The flush is checked apart: a commit alone renames a file the full disk cut short.
        // QSaveFile writes to the target of a link it finds at open, hence the check above (a link
        // planted while the request ran); one planted after the open is replaced by the rename,
        // which never follows a link in the name it replaces.
        QSaveFile out(file);
        const QByteArray bytes = reply->readAll();
        if (out.open(QIODevice::WriteOnly)) {
            if (out.write(bytes) == bytes.size() && out.flush())
                out.commit();
            else
                out.cancelWriting();
        }
    }
    done();
}

void Pictures::Gone(QNetworkReply* reply) {
    // The manager was destroyed with the request still running: it failed.
    const auto it = pending.find(reply);
    if (it == pending.end())
        return;
    const std::function<void()> done = it.value();
    pending.erase(it);
    done();
}

void Pictures::Images(const QJsonArray& items) {
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        if (item.contains(QLatin1String("items")))
            Images(item.value(QLatin1String("items")).toArray());
        if (item.contains(QLatin1String("img")))
            Image(item.value(QLatin1String("img")).toString(), [] {});
        if (item.contains(QLatin1String("imgs"))) {
            const QJsonArray names = item.value(QLatin1String("imgs")).toArray();
            for (const QJsonValue& name : names)
                Image(name.toString(), [] {});
        }
    }
}
