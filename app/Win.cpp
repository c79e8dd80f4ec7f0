#include "app/Win.h"

#include "app/Configs.h"
#include "app/WDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSqlError>
#include <QSvgWidget>
#include <QVBoxLayout>

Win::Win(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QCoreApplication::applicationName());
    setMinimumSize(480, 320);
    resize(960, 600);
    auto* layout = new QVBoxLayout(this);
    auto* logo = new QSvgWidget(QStringLiteral(":/skin/logo"), this);
    logo->setFixedSize(220, 220);
    layout->addWidget(logo, 0, Qt::AlignCenter);
    show();
}

bool Win::DbError(const QSqlError& error) {
    if (error.type() == QSqlError::NoError)
        return false;
    auto* dialog = new WDialog(this);
    dialog->Button(tr("Reset APP"), &Configs::Reset);
    dialog->Message(QStringLiteral("<div>") + tr("DB %1 Error.").arg(static_cast<int>(error.type())) +
                    QStringLiteral("</div><div>") + error.text().toHtmlEscaped() + QStringLiteral("</div>"));
    return true;
}
