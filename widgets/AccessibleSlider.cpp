/*
 * Lets assistive technology read and move a WSlider. Install registers Make with Qt, which calls
 * it for objects that need an interface; each interface keeps no copy of the value but asks the
 * live slider.
 */
#include "widgets/AccessibleSlider.h"

#include "widgets/WSlider.h"

#include <QAccessible>

AccessibleSlider::AccessibleSlider(WSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

QAccessibleInterface* AccessibleSlider::Make(const QString& className, QObject* object) {
    // The static cast rests on this name check.
    if (className == QLatin1String("WSlider"))
        return new AccessibleSlider(static_cast<WSlider*>(object));
    return nullptr;
}

void AccessibleSlider::Install() {
    // A static initialiser runs once, so further calls add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(Make);
        return true;
    }();
    Q_UNUSED(installed)
}

WSlider* AccessibleSlider::Slider() const {
    return static_cast<WSlider*>(widget());
}

void* AccessibleSlider::interface_cast(QAccessible::InterfaceType type) {
    // Cast before the pointer becomes void*, since the second base lies at another address.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString AccessibleSlider::text(QAccessible::Text t) const {
    if (t == QAccessible::Value)
        return Slider()->Text(Slider()->value());
    return QAccessibleWidget::text(t);
}

QVariant AccessibleSlider::currentValue() const {
    return Slider()->value();
}

void AccessibleSlider::setCurrentValue(const QVariant& value) {
    // Clamps and signals like any other change of value, so the owner hears of it.
    Slider()->setValue(value.toInt());
}

QVariant AccessibleSlider::maximumValue() const {
    return Slider()->maximum();
}

QVariant AccessibleSlider::minimumValue() const {
    return Slider()->minimum();
}

QVariant AccessibleSlider::minimumStepSize() const {
    return Slider()->singleStep();
}
