/*
 * Builds a modal window of fixed size from top to bottom: a header card, two tabs of rich text, a
 * maker card and a row of buttons. The constructor prepares the window and then runs _build_ui
 * once, which takes the tab texts from the two static HTML functions and wraps each in a scrolling
 * browser page. Pictures are read through picture_at, so a missing or broken one changes what is
 * shown but stops nothing. Clicked links and the visit button all end in open_link. The class
 * keeps no pointers of its own: the widgets belong to the dialog through their layouts and go with
 * it.
 */
#include "velvix/dialogs/about_dialog.h"

#include "velvix/core/identity.h"
#include "velvix/core/release_history.h"
#include "velvix/dialogs/close_button.h"
#include "velvix/dialogs/dialog_styles.h"
#include "velvix/dialogs/link_opener.h"
#include "velvix/dialogs/mnemonic_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace velvix {

namespace {

// Without a selector these declarations reach every widget below the dialog as well. A part that
// should look different needs a style sheet of its own.
constexpr auto kDialogStyle = "background-color: #0B0F19; color: #F3F4F6; "
                              "font-family: 'Segoe UI', sans-serif;";
constexpr auto kHeaderCardStyle =
    "background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0, stop: 0 #111827, stop: 1 #1E293B);"
    " border: 1px solid #38BDF8; border-radius: 12px; padding: 6px;";
constexpr auto kLogoStyle = "background: transparent; border: none;";
constexpr auto kLogoFallbackStyle = "font-size: 38px; color: #38BDF8;";
// The header card's border and background would pass down to this label, so both are switched off
// here; the version and developer styles do the same.
constexpr auto kNameStyle = "font-size: 20px; font-weight: 900; color: #38BDF8; "
                            "letter-spacing: 1.5px; border: none; background: transparent;";
constexpr auto kVersionStyle = "font-size: 12px; color: #E5E7EB; border: none; "
                               "background: transparent;";
constexpr auto kDeveloperStyle = "font-size: 12px; color: #9CA3AF; border: none; "
                                 "background: transparent;";
constexpr auto kTabStyle =
    "QTabWidget::pane { border: 1px solid #1F2937; background: #0F172A; border-radius: 8px; }"
    "QTabBar::tab { background: #0B0F19; color: #9CA3AF; padding: 8px 16px; "
    "font-weight: bold; }"
    "QTabBar::tab:selected { color: #38BDF8; background: #0F172A; "
    "border-bottom: 2px solid #38BDF8; }";
constexpr auto kBrowserStyle = "border: none; background: transparent;";
constexpr auto kMakerCardStyle = "background-color: #0D1B2A; border: 1px solid #F97316; "
                                 "border-radius: 8px; padding: 4px;";
// The card's style has no selector, so without a style of their own its labels would each
// draw the card's orange frame again inside it.
constexpr auto kMakerLabelStyle = "border: none; background: transparent;";
constexpr auto kVisitStyle = "background-color: #2563EB; color: white; font-weight: bold; "
                             "padding: 6px 14px; border-radius: 6px;";
// Side in pixels of the square the logo is fitted into. Proportions are kept, so a picture of 200
// by 100 is shown at 72 by 36.
constexpr int kLogoBox = 72;
// Only the height is fixed and the width follows it: a picture of 280 by 70 becomes 112 by 28.
constexpr int kMakerLogoHeight = 28;

// Turns &, <, > and the double quote into entities, so the result can stand in running text and
// inside a double-quoted attribute such as href.
QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// Escapes the address but inserts `inner` as markup, so a caller must escape plain text before
// passing it. All three values go into one arg call, which fills the places in a single pass: a
// sequence like %20 in the address is not mistaken for a placeholder.
QString maker_link(const QString& link_style, const QString& inner) {
    return QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>")
        .arg(esc(COMPANY_URL), link_style, inner);
}

// The product logo, else the program icon; a null pixmap when neither file gives a picture.
QPixmap header_logo(const DialogImages& images) {
    QPixmap logo = picture_at(images.logo);
    if (logo.isNull())
        logo = picture_at(images.icon);
    return logo;
}

// Returns a page without a parent; the tab widget it is added to takes it over. `name` becomes the
// object name of the browser, not of the page around it.
QWidget* browser_page(const QString& name, const QString& html) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* browser = new QTextBrowser;
    browser->setObjectName(name);
    browser->setStyleSheet(QLatin1String(kBrowserStyle));
    // The browser's own style has no selector and would reach its scroll bars too, leaving them
    // transparent. A sheet set on each bar takes precedence over it.
    browser->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    browser->horizontalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    // By default a clicked anchor would be loaded as a document into this browser, replacing the
    // page.
    route_links(*browser);
    browser->setHtml(html);
    layout->addWidget(browser);
    return page;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : AboutDialog(DialogImages::installed(), parent) {}

AboutDialog::AboutDialog(const DialogImages& images, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("About ") + APP_NAME);
    // The window cannot grow with its content, so longer texts scroll inside the tab browsers.
    setFixedSize(580, 560);
    setModal(true);
    const QPixmap icon = picture_at(images.icon);
    // With no icon set here, the window falls back to the application's icon.
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
    setStyleSheet(QLatin1String(kDialogStyle));
    _build_ui(images);
}

// Must run only once for a dialog: the first layout installs itself on `this`, and Qt refuses a
// second one.
void AboutDialog::_build_ui(const DialogImages& images) {
    auto* main_layout = new QVBoxLayout(this);
    main_layout->setContentsMargins(18, 18, 18, 18);
    main_layout->setSpacing(12);

    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("header_card"));
    header->setStyleSheet(QLatin1String(kHeaderCardStyle));
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(10, 8, 10, 8);
    header_layout->setSpacing(14);

    header_layout->addWidget(header_picture_label(QStringLiteral("logo"), header_logo(images),
                                                  kLogoBox, kLogoStyle, QStringLiteral("✨"),
                                                  kLogoFallbackStyle));

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = new QLabel(APP_NAME.toUpper());
    name->setObjectName(QStringLiteral("app_name"));
    name->setStyleSheet(QLatin1String(kNameStyle));
    auto* version = new QLabel(QStringLiteral("Version ") + APP_VERSION +
                               QStringLiteral(" · Pro Desktop Gadget Suite"));
    version->setObjectName(QStringLiteral("app_version"));
    version->setStyleSheet(QLatin1String(kVersionStyle));
    // The name is escaped first and then wrapped in the bold tags. Escaping the finished piece
    // would show the tags as text.
    auto* developer =
        new QLabel(QStringLiteral("Developed by ") +
                   maker_link(QStringLiteral("color: #F97316; text-decoration: none;"),
                              QStringLiteral("<b>%1</b>").arg(esc(COMPANY_NAME))));
    developer->setObjectName(QStringLiteral("developer"));
    // States the format outright, so that Qt does not have to guess from the text whether it is
    // markup.
    developer->setTextFormat(Qt::RichText);
    route_links(*developer);
    developer->setStyleSheet(QLatin1String(kDeveloperStyle));
    column->addWidget(name);
    column->addWidget(version);
    column->addWidget(developer);
    // The stretch gives the text column all the width the logo leaves. Adding the column here also
    // hands its labels to the header card.
    header_layout->addLayout(column, 1);
    main_layout->addWidget(header);

    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setStyleSheet(QLatin1String(kTabStyle));
    // Qt reads a single & in a tab title as the mark of a shortcut key and does not draw it, hence
    // shown_literally; the other title has none.
    tabs->addTab(browser_page(QStringLiteral("overview"), overview_html()),
                 shown_literally(QStringLiteral("✨ Overview & Features")));
    tabs->addTab(browser_page(QStringLiteral("history"), history_html()),
                 QStringLiteral("🕒 Version History"));
    // The only stretch in the main layout: the tabs take the spare height, and the cards and
    // buttons keep their own.
    main_layout->addWidget(tabs, 1);

    auto* maker = new QFrame;
    maker->setObjectName(QStringLiteral("maker_card"));
    maker->setStyleSheet(QLatin1String(kMakerCardStyle));
    auto* maker_layout = new QHBoxLayout(maker);
    maker_layout->setContentsMargins(10, 4, 10, 4);
    const QPixmap maker_picture = picture_at(images.maker_logo);
    // Unlike the header logo this picture has no text in its place. Without it no label is made,
    // and the line beside it fills the card alone.
    if (!maker_picture.isNull()) {
        auto* maker_logo = new QLabel;
        maker_logo->setObjectName(QStringLiteral("maker_logo"));
        maker_logo->setStyleSheet(QLatin1String(kMakerLabelStyle));
        maker_logo->setPixmap(
            maker_picture.scaledToHeight(kMakerLogoHeight, Qt::SmoothTransformation));
        maker_layout->addWidget(maker_logo);
    }
    // Here the bold weight comes from the link's style, so the inner part is just the escaped
    // name.
    auto* powered = new QLabel(
        QStringLiteral("Powered by ") +
        maker_link(QStringLiteral("color: #F97316; font-weight: bold; text-decoration: none;"),
                   esc(COMPANY_NAME)));
    powered->setObjectName(QStringLiteral("powered_by"));
    powered->setStyleSheet(QLatin1String(kMakerLabelStyle));
    powered->setTextFormat(Qt::RichText);
    route_links(*powered);
    maker_layout->addWidget(powered, 1);
    main_layout->addWidget(maker);

    auto* buttons = new QHBoxLayout;
    auto* visit = new QPushButton(QStringLiteral("🌐 Visit ") + COMPANY_NAME);
    visit->setObjectName(QStringLiteral("btn_visit"));
    visit->setStyleSheet(QLatin1String(kVisitStyle));
    // Return closes the dialog rather than opening a browser.
    visit->setAutoDefault(false);
    // The result can be ignored because open_link itself shows the address when no browser starts.
    // The dialog is passed as parent so that this message appears beside it.
    connect(visit, &QPushButton::clicked, this, [this] { open_link(QUrl(COMPANY_URL), this); });
    buttons->addWidget(visit);
    // Takes up the free width, which keeps the visit button at the left edge and Close at the
    // right.
    buttons->addStretch(1);
    buttons->addWidget(make_close_button(*this));
    // The row and its buttons have no parent until this call, which makes the dialog their owner.
    main_layout->addLayout(buttons);
}

QString AboutDialog::overview_html() {
    QString html;
    html += QStringLiteral("<h4 style=\"color: #38BDF8; margin-top: 0;\">"
                           "🕒 Precision Desktop Gadget Timepiece</h4>");
    html += QStringLiteral(
        "<p style=\"color: #E2E8F0; font-size: 12px; line-height: 1.4;\"><b>Velvix</b> is a "
        "high-performance desktop timekeeper designed for maximum aesthetics, customizability, "
        "and workflow efficiency.</p>");
    html += QStringLiteral(
        "<ul style=\"color: #CBD5E1; font-size: 12px; line-height: 1.5;\">"
        "<li><b>Dual Display Modes:</b> Instant toggle between Digital Typography and Analog "
        "Watch movements.</li>"
        "<li><b>14 Pro Visual Themes:</b> Including the official <b>Quorvane Corporate "
        "Edition</b> (Digital) and <b>Quorvane Signature Chronometer</b> (Analog with 3D growth "
        "bars complication).</li>"
        "<li><b>Desktop Gadget Physics:</b> Always-on-top, frameless window with alpha "
        "transparency, smooth drag-and-drop, and position locking.</li>"
        "<li><b>Smooth Sweep Movement:</b> 60 FPS sub-second physics rendering for the second "
        "hand.</li>"
        "</ul>");
    html += QStringLiteral("<hr style=\"border: 1px solid #1F2937;\">");
    // %2 stands in both the href and the visible text, and one argument fills both.
    html += QStringLiteral("<p style=\"color: #9CA3AF; font-size: 11px;\">%1<br>"
                           "<a href=\"%2\" style=\"color: #F97316; text-decoration: none;\">"
                           "%2</a></p>")
                .arg(esc(COPYRIGHT_TEXT), esc(COMPANY_URL));
    return html;
}

// Writes one box per release in the order of APP_VERSION_HISTORY, without sorting. The record's
// texts are escaped, so a title with < or & shows as written. An empty history leaves just the
// heading.
QString AboutDialog::history_html() {
    QString html;
    html += QStringLiteral("<h4 style=\"color: #38BDF8; margin-top: 0;\">"
                           "🕒 Version History &amp; What's New</h4>");
    for (const ReleaseRecord& release : APP_VERSION_HISTORY) {
        html += QStringLiteral("<div style=\"background-color: #111827; border: 1px solid "
                               "#1F2937; border-radius: 8px; padding: 10px; "
                               "margin-bottom: 10px;\">");
        // The space between the two spans keeps title and date apart in renderers without
        // flexible boxes, such as the toolkit's own.
        html += QStringLiteral("<div style=\"display: flex; justify-content: space-between; "
                               "margin-bottom: 4px;\">"
                               "<span style=\"font-size: 13px; font-weight: bold; "
                               "color: #F97316;\">v%1 — %2</span> "
                               "<span style=\"font-size: 11px; color: #9CA3AF;\">(%3)</span>"
                               "</div>")
                    .arg(esc(release.version), esc(release.title), esc(release.date));
        html += QStringLiteral("<ul style=\"color: #E2E8F0; font-size: 12px; line-height: 1.5; "
                               "margin-top: 4px; margin-bottom: 0;\">");
        // A release without highlights still gets its box, with an empty list in it.
        for (const QString& highlight : release.highlights)
            html += QStringLiteral("<li>%1</li>").arg(esc(highlight));
        // Closes the list and then the box opened at the top of the loop; the title line has
        // already closed its own div.
        html += QStringLiteral("</ul></div>");
    }
    return html;
}

} // namespace velvix
