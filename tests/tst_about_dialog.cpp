/*
 * Checks the About dialog of the gadget through its widgets: fixed texts, the two rich-text pages,
 * picture fallbacks, buttons, keys and scroll bar. Most tests build a dialog directly from a set
 * of picture paths, fetch its parts by object name and compare them with literals or with the
 * program's own constants. The document tests first flatten a page into blocks, lists and links,
 * so they judge what is laid out rather than the HTML behind it. Each test runs between init,
 * which clears the store files and installs a fake opener, and cleanup, which removes that opener,
 * so link requests are recorded there. One test instead opens the dialog from the main window,
 * where a timer has to be queued before the blocking call.
 */
#include "support/dialog_controls.h"
#include "support/fake_opener.h"
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/asset_paths.h"
#include "velvix/core/identity.h"
#include "velvix/core/release_history.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"
#include "velvix/dialogs/about_dialog.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextList>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

using namespace velvix;
using namespace velvix::test;

namespace {

// Walks the document's block chain, which includes list items as blocks of their own. Even an
// empty QTextDocument holds one block, so a caller may use front() without a size check; any
// higher index needs one.
std::vector<QTextBlock> blocks_of(const QTextDocument& document) {
    std::vector<QTextBlock> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        blocks.push_back(block);
    return blocks;
}

// The lists of a document in reading order, each as the texts of its items.
std::vector<QStringList> lists_of(const QTextDocument& document) {
    std::vector<QStringList> lists;
    const QTextList* current = nullptr;
    for (const QTextBlock& block : blocks_of(document)) {
        QTextList* list = block.textList();
        // Plain paragraphs are skipped without resetting `current`, so a paragraph between two
        // items of one list does not split that list in the result.
        if (!list)
            continue;
        // A new entry starts when the list object changes, not when a gap appears. Two items of
        // list A, a paragraph and one item of list B give two entries, with two texts and one.
        if (list != current) {
            lists.emplace_back();
            current = list;
        }
        lists.back() << block.text();
    }
    return lists;
}

struct Anchor {
    QString href;
    QString text;
};

// Works on fragments, which are runs of text in one character format. A link whose text changes
// format halfway therefore yields two anchors with the same address, and the count a caller checks
// covers that too.
std::vector<Anchor> anchors_in(const QTextBlock& block) {
    std::vector<Anchor> anchors;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().isAnchor())
            anchors.push_back({fragment.charFormat().anchorHref(), fragment.text()});
    }
    return anchors;
}

// Puts a file in place that exists but cannot be decoded, which is a different case from a missing
// file. Returns an empty path when the file cannot be opened or written; the folder must already
// exist, as opening a file does not create it. The QFile destructor closes the file on return, so
// the text is on disk before a dialog reads it.
QString write_broken_picture(const QString& name) {
    const QString path = QDir(APP_DATA_DIR()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("not an image") < 0)
        return {};
    return path;
}

} // namespace

class TestAboutDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window_and_header_texts();
    void overview_document();
    void overview_ends_with_copyright_and_the_address_as_link();
    void history_document_lists_every_release_in_order();
    // Qt Test pairs this slot with the test of the same name by the `_data` suffix and calls it to
    // fill the row table; it is not run as a test itself. Rename both together.
    void logo_falls_back_from_logo_to_icon_to_text_data();
    void logo_falls_back_from_logo_to_icon_to_text();
    void maker_card_logo_only_when_its_file_loads();
    void installed_pictures_follow_the_files_present();
    void visit_opens_the_maker_address_and_stays_open();
    void return_key_closes_without_opening_a_browser();
    void window_opens_a_fresh_modal_dialog();
    void scroll_bars_wear_the_dialogs_dark_look();

private:
    // Lives for one test, or for one row of a data-driven test, so the addresses it recorded never
    // carry over into the next.
    std::unique_ptr<FakeOpener> m_opener;
};

void TestAboutDialog::init() {
    QVERIFY(remove_store_files());
    // No test may reach a real browser.
    m_opener = std::make_unique<FakeOpener>();
}

void TestAboutDialog::cleanup() {
    m_opener.reset();
}

void TestAboutDialog::window_and_header_texts() {
    AboutDialog dialog(DialogImages{});

    QCOMPARE(dialog.windowTitle(), QStringLiteral("About Velvix"));
    QCOMPARE(dialog.minimumSize(), QSize(580, 560));
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    QCOMPARE(dialog.maximumSize(), QSize(580, 560));
    QVERIFY(dialog.isModal());
    QVERIFY(dialog.windowIcon().isNull());

    QCOMPARE(control<QLabel>(dialog, "app_name")->text(), QStringLiteral("VELVIX"));
    QCOMPARE(control<QLabel>(dialog, "app_version")->text(),
             QStringLiteral("Version 1.2.0 · Pro Desktop Gadget Suite"));

    auto* developer = control<QLabel>(dialog, "developer");
    // With this off the label does not open addresses by itself but only signals a clicked link,
    // leaving the dialog to decide what happens.
    QVERIFY(!developer->openExternalLinks());
    QCOMPARE(developer->textFormat(), Qt::RichText);
    // The compared prefix ends at the quote that closes the address, so further attributes of the
    // link, such as a style, may follow without breaking the test.
    QVERIFY(developer->text().startsWith(
        QStringLiteral("Developed by <a href=\"%1\"").arg(COMPANY_URL)));
    QVERIFY(developer->text().contains(QStringLiteral("<b>%1</b></a>").arg(COMPANY_NAME)));

    auto* powered = control<QLabel>(dialog, "powered_by");
    QVERIFY(!powered->openExternalLinks());
    QVERIFY(
        powered->text().startsWith(QStringLiteral("Powered by <a href=\"%1\"").arg(COMPANY_URL)));
    QVERIFY(powered->text().endsWith(QStringLiteral(">%1</a>").arg(COMPANY_NAME)));

    // Tab bars hide a single ampersand as a shortcut marker, so the shown text needs it doubled.
    auto* tabs = control<QTabWidget>(dialog, "tabs");
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("✨ Overview && Features"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("🕒 Version History"));
    for (const char* name : {"overview", "history"})
        QVERIFY(!control<QTextBrowser>(dialog, name)->openExternalLinks());

    QVERIFY(button(dialog, QStringLiteral("🌐 Visit Quorvane")));
    QVERIFY(button(dialog, QStringLiteral("Close")));
}

void TestAboutDialog::overview_document() {
    AboutDialog dialog(DialogImages{});
    const QTextDocument& document = *control<QTextBrowser>(dialog, "overview")->document();
    const std::vector<QTextBlock> blocks = blocks_of(document);
    // Must come before the indexed reads below: QVERIFY leaves the function on failure, so a short
    // document ends the test instead of reading past the vector.
    QVERIFY(blocks.size() >= 7);

    QCOMPARE(blocks[0].text(), QStringLiteral("🕒 Precision Desktop Gadget Timepiece"));
    QCOMPARE(blocks[0].blockFormat().headingLevel(), 4);
    QCOMPARE(blocks[1].text(),
             QStringLiteral("Velvix is a high-performance desktop timekeeper designed for maximum "
                            "aesthetics, customizability, and workflow efficiency."));

    const std::vector<QStringList> lists = lists_of(document);
    QCOMPARE(lists.size(), std::size_t{1});
    const QStringList expected = {
        QStringLiteral("Dual Display Modes: Instant toggle between Digital Typography and Analog "
                       "Watch movements."),
        QStringLiteral("14 Pro Visual Themes: Including the official Quorvane Corporate Edition "
                       "(Digital) and Quorvane Signature Chronometer (Analog with 3D growth bars "
                       "complication)."),
        QStringLiteral("Desktop Gadget Physics: Always-on-top, frameless window with alpha "
                       "transparency, smooth drag-and-drop, and position locking."),
        QStringLiteral("Smooth Sweep Movement: 60 FPS sub-second physics rendering for the second "
                       "hand."),
    };
    QCOMPARE(lists.front(), expected);

    // A horizontal rule has no text of its own; QTextDocument keeps it as a property of a block,
    // so it is looked for in the block formats.
    const bool has_rule = std::any_of(blocks.begin(), blocks.end(), [](const QTextBlock& block) {
        return block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    });
    QVERIFY(has_rule);
}

void TestAboutDialog::overview_ends_with_copyright_and_the_address_as_link() {
    AboutDialog dialog(DialogImages{});
    const QTextDocument& document = *control<QTextBrowser>(dialog, "overview")->document();
    const QTextBlock last = document.lastBlock();

    QVERIFY2(last.text().startsWith(COPYRIGHT_TEXT), qPrintable(last.text()));
    const std::vector<Anchor> anchors = anchors_in(last);
    // Exactly one anchor also means the address is a single run of one format; a partly bold
    // address would give two.
    QCOMPARE(anchors.size(), std::size_t{1});
    QCOMPARE(anchors.front().href, COMPANY_URL);
    QCOMPARE(anchors.front().text, COMPANY_URL);
}

void TestAboutDialog::history_document_lists_every_release_in_order() {
    AboutDialog dialog(DialogImages{});
    const QTextDocument& document = *control<QTextBrowser>(dialog, "history")->document();
    const std::vector<QTextBlock> blocks = blocks_of(document);

    QCOMPARE(blocks.front().text(), QStringLiteral("🕒 Version History & What's New"));
    QCOMPARE(blocks.front().blockFormat().headingLevel(), 4);

    QStringList headers;
    for (const QTextBlock& block : blocks) {
        // List items are left out because a highlight could also begin with a "v". The page
        // heading begins with a symbol and drops out by itself.
        if (!block.textList() && block.text().startsWith(QLatin1Char('v')))
            headers << block.text();
    }
    const QStringList expected_headers = {
        QStringLiteral("v1.2.0 — Luxury Interval Visual Alerts & Animation Studio (:00 & :30) "
                       "(2026-08-31)"),
        QStringLiteral("v1.1.0 — Official Quorvane Edition & Asset Integration (2026-08-30)"),
        QStringLiteral("v1.0.0 — Initial Desktop Gadget Release (2026-08-30)"),
    };
    QCOMPARE(headers, expected_headers);
    // Names the long dash by its code point, so a look-alike hyphen typed into the expected texts
    // would not go unnoticed.
    QVERIFY(headers.front().contains(QChar(0x2014)));

    const std::vector<QStringList> lists = lists_of(document);
    QCOMPARE(lists.size(), std::size_t{3});
    QCOMPARE(lists[0].size(), 6);
    QCOMPARE(lists[1].size(), 4);
    QCOMPARE(lists[2].size(), 6);
    // Pairs release i with list i, so the history must be stored in the order in which the page
    // shows it.
    for (qsizetype i = 0; i < APP_VERSION_HISTORY.size(); ++i)
        QCOMPARE(lists[std::size_t(i)], APP_VERSION_HISTORY.at(i).highlights);

    // Each header comes right before its own list.
    qsizetype seen_headers = 0;
    // Stops one short because the body looks at the following block. A header in the very last
    // block would be passed over here, and the count after the loop would then come out too low.
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        if (headers.contains(blocks[i].text())) {
            QVERIFY(blocks[i + 1].textList());
            QCOMPARE(blocks[i + 1].text(),
                     APP_VERSION_HISTORY.at(seen_headers).highlights.constFirst());
            ++seen_headers;
        }
    }
    QCOMPARE(seen_headers, APP_VERSION_HISTORY.size());
}

void TestAboutDialog::logo_falls_back_from_logo_to_icon_to_text_data() {
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QSize>("pixmap"); // empty: the text fallback

    // Logo and icon differ in shape, so the picture shown tells which file it came from.
    QTest::newRow("logo and icon") << "tall"
                                   << "wide" << QSize(36, 72);
    QTest::newRow("icon only") << ""
                               << "wide" << QSize(72, 36);
    QTest::newRow("broken logo, icon") << "broken"
                                       << "wide" << QSize(72, 36);
    // The picture is scaled to fit a 72 by 72 box, up as well as down: 8x6 grows ninefold to
    // 72x54, while 50x100 in the first row shrinks to 36x72.
    QTest::newRow("small logo kept in proportion") << "small"
                                                   << "" << QSize(72, 54);
    // A default QSize is -1 by -1, which isEmpty() accepts, so the test takes its text branch for
    // this row.
    QTest::newRow("no pictures") << ""
                                 << "" << QSize();
    QTest::newRow("broken pictures") << "broken"
                                     << "broken" << QSize();
}

void TestAboutDialog::logo_falls_back_from_logo_to_icon_to_text() {
    QFETCH(QString, logo);
    QFETCH(QString, icon);
    QFETCH(QSize, pixmap);

    const auto make = [](const QString& kind, const QString& name) {
        if (kind == u"tall")
            return write_picture(name, QSize(50, 100));
        if (kind == u"wide")
            return write_picture(name, QSize(144, 72));
        if (kind == u"small")
            return write_picture(name, QSize(8, 6));
        if (kind == u"broken")
            return write_broken_picture(name);
        // An empty kind ends here, with a path to a file that none of the helpers writes. The
        // dialog thus gets a path that leads nowhere rather than an empty one.
        return QDir(APP_DATA_DIR()).filePath(QStringLiteral("missing-") + name);
    };
    DialogImages images;
    images.logo = make(logo, QStringLiteral("logo.png"));
    images.icon = make(icon, QStringLiteral("icon.png"));

    AboutDialog dialog(images);
    auto* label = control<QLabel>(dialog, "logo");
    QVERIFY(label);
    if (pixmap.isEmpty()) {
        QVERIFY(label->pixmap().isNull());
        QCOMPARE(label->text(), QStringLiteral("✨"));
        QCOMPARE(label->styleSheet(), QStringLiteral("font-size: 38px; color: #38BDF8;"));
    } else {
        QCOMPARE(label->pixmap().size(), pixmap);
        QVERIFY(label->text().isEmpty());
        QCOMPARE(label->styleSheet(), QStringLiteral("background: transparent; border: none;"));
    }
    // The window icon comes from the icon file alone and the logo never stands in for it. Among
    // the kinds used for the icon, only "wide" loads, so the row with just a small logo expects no
    // window icon.
    QCOMPARE(dialog.windowIcon().isNull(), icon != u"wide");
}

void TestAboutDialog::maker_card_logo_only_when_its_file_loads() {
    DialogImages images;
    images.maker_logo = write_picture(QStringLiteral("maker.png"), QSize(280, 140));
    {
        AboutDialog dialog(images);
        auto* logo = control<QLabel>(dialog, "maker_logo");
        QVERIFY(logo);
        // 280x140 scaled by one fifth gives 56x28, so the proportions are kept.
        QCOMPARE(logo->pixmap().size(), QSize(56, 28));
    }
    images.maker_logo = write_broken_picture(QStringLiteral("maker-broken.png"));
    AboutDialog dialog(images);
    // A null result means that the label was not created at all, not merely hidden or left blank.
    QVERIFY(!control<QLabel>(dialog, "maker_logo"));
    const QList<QLabel*> card_labels =
        control<QFrame>(dialog, "maker_card")->findChildren<QLabel*>();
    QCOMPARE(card_labels.size(), 1);
    QCOMPARE(card_labels.front(), control<QLabel>(dialog, "powered_by"));
}

// Uses the default pictures, which may or may not be there on the machine running the test. The
// expectations are worked out from the same paths, so both cases are covered by the same
// comparisons.
void TestAboutDialog::installed_pictures_follow_the_files_present() {
    AboutDialog dialog;
    // Either file is enough for the header picture, as the icon stands in for the logo; the window
    // icon below depends on the icon file only.
    const bool has_logo = !picture_at(LOGO_PATH()).isNull() || !picture_at(ICON_PATH()).isNull();
    auto* logo = control<QLabel>(dialog, "logo");
    QCOMPARE(!logo->pixmap().isNull(), has_logo);
    QCOMPARE(logo->text() == QStringLiteral("✨"), !has_logo);
    QCOMPARE(dialog.windowIcon().isNull(), picture_at(ICON_PATH()).isNull());
    QCOMPARE(control<QLabel>(dialog, "maker_logo") != nullptr,
             !picture_at(QUORVANE_LOGO_PATH()).isNull());
}

void TestAboutDialog::visit_opens_the_maker_address_and_stays_open() {
    AboutDialog dialog(DialogImages{});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    button(dialog, QStringLiteral("🌐 Visit Quorvane"))->click();
    QCOMPARE(m_opener->urls(), QList<QUrl>{QUrl(COMPANY_URL)});
    QVERIFY(dialog.isVisible());

    button(dialog, QStringLiteral("Close"))->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Still one address after closing, so Close did not ask for a page as well.
    QCOMPARE(m_opener->urls().size(), 1);
}

// The key goes to the dialog, and QDialog answers Return by clicking its default button. Push
// buttons in a dialog can become the default on their own, so this fails if the visit button takes
// that role from Close.
void TestAboutDialog::return_key_closes_without_opening_a_browser() {
    AboutDialog dialog(DialogImages{});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(m_opener->urls().isEmpty());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestAboutDialog::window_opens_a_fresh_modal_dialog() {
    SettingsManager store;
    WatchWindow window(store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QList<QWidget*> parents;
    QList<bool> modal;
    // Runs inside the dialog's own modal loop and notes what it finds in the two lists. If the
    // active modal widget is not an About dialog, nothing is added and the comparisons at the end
    // of the test fail.
    const auto close_when_open = [&] {
        if (auto* dialog = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
            parents << dialog->parentWidget();
            modal << dialog->isModal();
            button(*dialog, QStringLiteral("Close"))->click();
        }
        // Never leave the modal loop running, whatever was found.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* open = qobject_cast<QDialog*>(top); open && open->isVisible())
                open->reject();
        }
    };
    for (int opening = 0; opening < 2; ++opening) {
        // Has to be queued before the call below, which does not return until the dialog closes;
        // the timer then fires from within that nested loop.
        QTimer::singleShot(0, &window, close_when_open);
        window._open_about_dialog();
        // The dialog must be destroyed by the time the call returns, otherwise each opening would
        // leave another child on the window. The second pass shows that it can be opened again.
        QVERIFY(window.findChildren<AboutDialog*>().isEmpty());
    }
    QCOMPARE(parents, (QList<QWidget*>{&window, &window}));
    QCOMPARE(modal, (QList<bool>{true, true}));
    QVERIFY(m_opener->urls().isEmpty());
}

// The overview is longer than its box: its scroll bar shows, a slim dark handle with no light
// arrow buttons, as the toolkit's own plain one has.
void TestAboutDialog::scroll_bars_wear_the_dialogs_dark_look() {
    AboutDialog dialog(DialogImages{});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* browser = control<QTextBrowser>(dialog, "overview");
    QVERIFY(browser);
    QScrollBar* bar = browser->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->width() <= 12);
    const QImage picture = bar->grab().toImage();
    int handle = 0;
    int light = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Only exact matches count, so blended pixels at rounded edges are not included; the
            // minimum of 28 * 4, or 112 pixels, equals a solid strip 4 wide and 28 high.
            handle += c == QColor(0x37, 0x41, 0x51);
            // Lightness runs from 0 to 255 and is the mean of the largest and smallest channel.
            // The handle colour gives (81 + 55) / 2 = 68, well under the limit, so the handle does
            // not count as light.
            light += c.lightness() > 120;
        }
    }
    QVERIFY2(handle >= 28 * 4, qPrintable(QString::number(handle)));
    QCOMPARE(light, 0);
}

VELVIX_TEST_MAIN(TestAboutDialog, QApplication)
#include "tst_about_dialog.moc"
