#pragma once

#include <QAccessibleWidget>

class WSlider;

// What assistive technology reads of a WSlider: Qt's own slider interface speaks its bare number,
// while ours gives the owner's text for it (a time, a volume, a rate), alongside the numeric value
// a screen reader steps with.
class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSlider(WSlider* slider);

    // The factory for QAccessible::installFactory: an interface for every WSlider, none for
    // anything else (Qt's own factory, asked first, answers for the classes it knows). Installed
    // with the first WSlider.
    static QAccessibleInterface* Make(const QString& className, QObject* object);
    static void Install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    WSlider* Slider() const;
};
