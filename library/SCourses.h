#pragma once

#include "widgets/WPane.h"

#include <QByteArray>
#include <QString>

#include <functional>

class BButton;
class QJsonObject;
class QLabel;
class QUrl;
class WrapLabel;

// The course list: the top page of the side panel. WSide fills it with one WCourse per course.
class SCourses : public WSPane {
    Q_OBJECT
public:
    explicit SCourses(QWidget* parent = nullptr);

    // Shows the entries whose name or description contains `text`; the empty text shows all.
    void Search(const QString& text) override;

    BButton* download; // shows the download list
    BButton* setting;  // shows the settings
    BButton* add;      // shows the page for adding courses
};

// One course of the list. A left click opens it; a right click, or a finger held on it, opens its
// menu. Nothing reacts while the entry is disabled (its list is, while a course opens).
class WCourse : public QWidget {
    Q_OBJECT
public:
    // `info` is the course summary of its row: "name" and "desc" (HTML) are shown.
    WCourse(const QByteArray& lid, const QByteArray& cid, const QString& path, const QJsonObject& info,
            QWidget* parent = nullptr);

    void Menu(const QPoint& globalPos);
    // The layout's own hint, without the height for the hint's width: the list gives the width.
    QSize sizeHint() const override;

    QByteArray lid;
    QByteArray cid;
    QString path; // the course folder
    QString name; // lower-cased; searched and named in the confirmations
    QString desc; // lower-cased; searched
    QLabel* nameLabel;
    WrapLabel* descLabel;

    // The desktop as the menu reaches it; tests put their own in. The folder chooser gets the
    // parent, caption and starting folder and answers empty when cancelled.
    std::function<QString(QWidget*, const QString&, const QString&)> chooseFolder;
    std::function<bool(const QUrl&)> openFolder;

protected:
    bool event(QEvent* e) override;

private:
    // Cancel first, then `button` running `action`; the question waits without blocking.
    void Confirm(const QString& button, const QString& message, const std::function<void()>& action);
    void ShowLocation();
    void ChangeLocation();
    void DeleteFiles();
    void DeleteCourse();
};
