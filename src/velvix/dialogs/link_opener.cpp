#include "velvix/dialogs/link_opener.h"

#include "velvix/core/identity.h"
#include "velvix/dialogs/dialog_placement.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>

namespace velvix {

namespace {

// The dialogs' own dark look, so the box does not stand out as the one light window.
constexpr auto kBoxStyle =
    "QMessageBox { background-color: #0B0F19; }"
    "QLabel { color: #F3F4F6; background: transparent; }"
    "QPushButton { background-color: #1F2937; color: #F3F4F6; border: 1px solid #374151;"
    " border-radius: 6px; padding: 5px 18px; }"
    "QPushButton:hover { background-color: #2563EB; border-color: #38BDF8; }";

void show_address(const QUrl& url, QWidget* parent, const QString& why) {
    auto* box = new QMessageBox(QMessageBox::Information, APP_NAME,
                                QStringLiteral("No web browser could be started for this "
                                               "address. Copy it into one:"),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("unopened_link"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setStyleSheet(QLatin1String(kBoxStyle));
    box->setInformativeText(url.toDisplayString());
    if (!why.isEmpty())
        box->setDetailedText(why);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Beside the window that asked, not over the clock.
    if (parent)
        fit_beside(*box, *parent->window());
    box->open();
}

} // namespace

bool open_link(const QUrl& url, QWidget* parent) {
    // The desktop's opener is started and watched here: the toolkit's own call reports only
    // that it could start the program, and xdg-open without a browser set up fails later.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (QDesktopServices::openUrl(url))
            return true;
        show_address(url, parent, QString());
        return false;
    }
    // Owned by the application, not the asking window: closing that window must not kill an
    // opener that is still handing the address to the browser.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, url, parent = QPointer<QWidget>(parent)](QProcess::ProcessError) {
                         if (process->state() != QProcess::NotRunning)
                             return;
                         show_address(url, parent, process->errorString());
                         process->deleteLater();
                     });
    QObject::connect(
        process, &QProcess::finished, process,
        [process, url, parent = QPointer<QWidget>(parent)](int code, QProcess::ExitStatus status) {
            if (code != 0 || status != QProcess::NormalExit)
                show_address(url, parent, QString::fromLocal8Bit(process->readAll()).trimmed());
            process->deleteLater();
        });
    process->start();
    return true;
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
