/*
 * Builds a styled push button whose click ends the given dialog; it has no parent until the caller
 * puts it into a layout.
 */
#include "velvix/dialogs/close_button.h"

#include <QDialog>
#include <QPushButton>

namespace velvix {

namespace {

constexpr auto kCloseStyle = "background-color: #1F2937; color: white; padding: 6px 14px; "
                             "border-radius: 6px;";

} // namespace

QPushButton* make_close_button(QDialog& dialog) {
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("btn_close"));
    close->setStyleSheet(QLatin1String(kCloseStyle));
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    return close;
}

} // namespace velvix
