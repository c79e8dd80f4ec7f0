#pragma once

#include <QByteArray>
#include <QFrame>
#include <QVector>

class ExamHost;
class LImage;
class QButtonGroup;
class QJsonObject;

// One question of an exam: its text, an optional picture from the course's data folder and its
// options as radio buttons in a grid of two columns, arranged at random. Option i of the question's
// "opts" has the id i in the button group; option 0 is the correct one.
class WQuestion : public QFrame {
    Q_OBJECT
public:
    // The most options a question shows: the result reports an option's index as one signed byte.
    static constexpr int MaxOptions = 128;

    // `number` counts from 1; `folder` is the course's data folder, where "img" must lie.
    WQuestion(const QJsonObject& item, int number, const QString& folder, ExamHost* host, QWidget* parent);

    // Unchecks whatever option is chosen.
    void Clear();
    // The chosen option's index in "opts", or -1.
    int Chosen() const;
    int Options() const { return options; }
    // The grid cell (row * 2 + column) option `i` sits in.
    int Cell(int i) const { return cells.value(i, -1); }

    QByteArray id;
    QButtonGroup* group;

private:
    void LoadPicture(const QString& name, const QString& folder, ExamHost* host);

    int options = 0;
    QVector<int> cells;
    LImage* image = nullptr;
};
