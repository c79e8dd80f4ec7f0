#pragma once

#include <QWidget>

class QSqlError;

// The main window. For now a plain frame that shows the logo; the player view, the side panel and
// the playback objects move in as they are built.
class Win : public QWidget {
    Q_OBJECT
public:
    explicit Win(QWidget* parent = nullptr);

    // Shows the database error dialog (whose only remedy is the reset) unless `error` is none.
    bool DbError(const QSqlError& error);
};
