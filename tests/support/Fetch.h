#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QUrl>

class QNetworkAccessManager;

// The outcome of one request, taken when the reply finished (or when the wait gave up).
struct Fetched {
    bool finished = false;
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QSslError> sslErrors;
    QList<QNetworkReply::RawHeaderPair> headers;

    QByteArray Header(const QByteArray& name) const;
};

// GET, or POST of `body` as application/octet-stream when `post` is set; waits up to 30 s.
Fetched Fetch(QNetworkAccessManager* manager, const QUrl& url, bool post = false,
              const QByteArray& body = QByteArray());
