#pragma once

#include <QAccessibleWidget>

class BLoad;

// What assistive technology reads of a BLoad: a push button named by its caption, with the press
// action a screen reader offers (a plain frame would read as neither).
class AccessibleBLoad : public QAccessibleWidget {
public:
    explicit AccessibleBLoad(BLoad* button);

    // The factory for QAccessible::installFactory: an interface for every BLoad, none else.
    static QAccessibleInterface* Make(const QString& className, QObject* object);
    static void Install();

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
};
