#include "library/Metrics.h"

#include <QFont>

#include <cmath>
#include <memory>

namespace {
std::unique_ptr<QFontMetrics> shared; // owns what Metrics::fmetrics points at
}

QFontMetrics* Metrics::fmetrics = nullptr;

void Metrics::Init() {
    QFont font(QStringLiteral("kxfont"));
    font.setPointSize(100);
    const int average = QFontMetrics(font).averageCharWidth();
    // A font that reports no width would divide by zero; keep a readable size instead.
    const int points = average > 0 ? static_cast<int>(std::floor(7800.0 / average)) : 12;
    font.setPointSize(qMax(1, points));
    shared = std::make_unique<QFontMetrics>(font);
    fmetrics = shared.get();
}

QString Metrics::Elide(const QString& text) {
    if (!fmetrics)
        Init();
    return fmetrics->elidedText(text, Qt::ElideRight, 2300);
}
