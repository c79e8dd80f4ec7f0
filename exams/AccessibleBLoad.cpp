/*
 * Presents a BLoad to assistive technology as a button. Install registers Make with Qt, which
 * calls it with an object's class name when an interface is needed; text and doAction then work on
 * the button's own caption and Press.
 */
#include "exams/AccessibleBLoad.h"

#include "exams/BLoad.h"

#include <QAccessible>
#include <QLabel>

AccessibleBLoad::AccessibleBLoad(BLoad* button) : QAccessibleWidget(button, QAccessible::Button) {}

QAccessibleInterface* AccessibleBLoad::Make(const QString& className, QObject* object) {
    if (className == QLatin1String("BLoad"))
        return new AccessibleBLoad(static_cast<BLoad*>(object));
    // Null lets Qt go on to its other factories.
    return nullptr;
}

void AccessibleBLoad::Install() {
    // A static local is initialised once, so the factory is registered once however many buttons
    // call this.
    static const bool installed = [] {
        QAccessible::installFactory(Make);
        return true;
    }();
    Q_UNUSED(installed)
}

QString AccessibleBLoad::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<BLoad*>(widget())->Caption()->text();
    return QAccessibleWidget::text(t);
}

QStringList AccessibleBLoad::actionNames() const {
    return QStringList(pressAction()) << QAccessibleWidget::actionNames();
}

void AccessibleBLoad::doAction(const QString& action) {
    if (action == pressAction())
        static_cast<BLoad*>(widget())->Press();
    else
        QAccessibleWidget::doAction(action);
}
