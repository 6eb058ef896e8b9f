#include "velvix/dialogs/link_opener.h"

#include "velvix/core/identity.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>

namespace velvix {

bool open_link(const QUrl& url, QWidget* parent) {
    if (QDesktopServices::openUrl(url))
        return true;
    auto* box = new QMessageBox(QMessageBox::Information, APP_NAME,
                                QStringLiteral("No web browser could be started for this "
                                               "address. Copy it into one:"),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("unopened_link"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(url.toDisplayString());
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->open();
    return false;
}

void route_links(QLabel& label) {
    label.setOpenExternalLinks(false);
    QObject::connect(&label, &QLabel::linkActivated, &label,
                     [&label](const QString& link) { open_link(QUrl(link), label.window()); });
}

void route_links(QTextBrowser& browser) {
    browser.setOpenExternalLinks(false);
    browser.setOpenLinks(false);
    QObject::connect(&browser, &QTextBrowser::anchorClicked, &browser,
                     [&browser](const QUrl& url) { open_link(url, browser.window()); });
}

} // namespace velvix
