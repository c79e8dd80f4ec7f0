/*
 * Turns an asynchronous network request into a blocking call that returns a plain record. TLS
 * errors are collected but not ignored, so they still fail the request.
 */
#include "Fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSignalSpy>

QByteArray Fetched::Header(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

Fetched Fetch(QNetworkAccessManager* manager, const QUrl& url, bool post, const QByteArray& body) {
    QNetworkRequest request(url);
    QNetworkReply* reply = nullptr;
    if (post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
        reply = manager->post(request, body);
    } else {
        reply = manager->get(request);
    }
    Fetched f;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [&f](const QList<QSslError>& errors) { f.sslErrors = errors; });
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The spy sees only signals emitted after it was made, so a reply that is already finished
    // must be checked first.
    f.finished = reply->isFinished() || done.wait(30000);
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.error = reply->error();
    f.body = reply->readAll();
    f.headers = reply->rawHeaderPairs();
    // Cut before `abort`, which emits signals again, and because the handler refers to the local
    // `f`.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    if (!f.finished)
        reply->abort();
    reply->deleteLater();
    return f;
}
