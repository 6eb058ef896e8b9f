/*
 * Takes menu labels apart into a leading emoji and the words after it, turns the emoji into a
 * colour icon with an optional mark for the checked state, and checks that the watch window's
 * context menu shows its emojis that way. The icon tests count pixels of the rendered images
 * instead of comparing with stored pictures, so they depend on the fonts that initTestCase sets up
 * first. The last test ties both parts together on a real menu.
 */
#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/window/menu_emoji.h"
#include "velvix/window/watch_window.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QTest>

#include <memory>

using namespace velvix;

namespace {

// Pixels whose channels differ widely: colour, where a plain glyph would be one grey.
int coloured_pixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int spread =
                std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
            // The alpha limit leaves out the faint pixels of antialiased edges. A grey such as
            // (120, 120, 120) has a spread of 0 and is not counted, while (250, 180, 40) has a
            // spread of 210 and is.
            if (qAlpha(p) > 200 && spread > 40)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestMenuEmoji : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void split_data();
    void split();
    void icon_in_colour_data();
    void icon_in_colour();
    void checked_icon_differs();
    void menu_entries_carry_their_emoji_as_icons();
};

void TestMenuEmoji::initTestCase() {
    // Qt Test runs this once before the other slots, so the substitutes are in place before an
    // emoji is drawn.
    register_font_substitutes();
}

void TestMenuEmoji::split_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<QString>("rest");

    QTest::newRow("letter-like symbol with the emoji selector")
        << QStringLiteral("ℹ️ About Velvix...") << QStringLiteral("ℹ️")
        << QStringLiteral("About Velvix...");
    QTest::newRow("pictograph") << QStringLiteral("🔢 Digital Clock Mode") << QStringLiteral("🔢")
                                << QStringLiteral("Digital Clock Mode");
    QTest::newRow("dingbat without a selector")
        << QStringLiteral("✖ Exit Velvix") << QStringLiteral("✖") << QStringLiteral("Exit Velvix");
    QTest::newRow("gear with the selector")
        << QStringLiteral("⚙️ Settings & Customization...") << QStringLiteral("⚙️")
        << QStringLiteral("Settings & Customization...");
    // Without a leading emoji the whole label comes back as the rest. The expected emoji is a null
    // QString, which compares equal to an empty one.
    QTest::newRow("plain words") << QStringLiteral("Show Seconds") << QString()
                                 << QStringLiteral("Show Seconds");
    QTest::newRow("a number first")
        << QStringLiteral("100% Solid") << QString() << QStringLiteral("100% Solid");
    QTest::newRow("an accented word first")
        << QStringLiteral("Été Mode") << QString() << QStringLiteral("Été Mode");
    // An emoji with nothing after it is not split off, so the entry keeps its only text.
    QTest::newRow("one word") << QStringLiteral("🔔") << QString() << QStringLiteral("🔔");
}

void TestMenuEmoji::split() {
    QFETCH(QString, label);
    QFETCH(QString, emoji);
    QFETCH(QString, rest);
    const LeadingEmoji split = split_leading_emoji(label);
    QCOMPARE(split.emoji, emoji);
    QCOMPARE(split.rest, rest);
}

void TestMenuEmoji::icon_in_colour_data() {
    QTest::addColumn<QString>("emoji");
    // The information sign is the one the menu's text font also has as a plain letter.
    QTest::newRow("information") << QStringLiteral("ℹ️");
    QTest::newRow("globe") << QStringLiteral("🌐");
    QTest::newRow("bell") << QStringLiteral("🔔");
}

void TestMenuEmoji::icon_in_colour() {
    QFETCH(QString, emoji);
    const QImage image = emoji_icon(emoji).pixmap(QSize(32, 32)).toImage();
    QVERIFY2(coloured_pixels(image) > 40, "the emoji is not drawn in colour");
}

// The mark is a green badge in the icon's lower right corner, where no emoji of the menu is
// green: a tick for a toggle, a dot for a choice, and neither when unchecked.
void TestMenuEmoji::checked_icon_differs() {
    const auto green_in_corner = [](const QImage& image) {
        int count = 0;
        // At 16 × 16 this covers rows and columns 8 to 15, which makes 64 pixels.
        for (int y = image.height() / 2; y < image.height(); ++y) {
            for (int x = image.width() / 2; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.alpha() > 200 && c.green() > 150 && c.red() < 90 && c.blue() < 140;
            }
        }
        return count;
    };
    for (const QString& emoji : {QStringLiteral("🔢"), QStringLiteral("🔔"), QStringLiteral("🌐")}) {
        const QIcon tick = emoji_icon(emoji, EntryMark::Check);
        const QIcon dot = emoji_icon(emoji, EntryMark::Radio);
        // One icon carries both pictures; the On and Off states choose between them.
        const QImage off = tick.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).toImage();
        const QImage on = tick.pixmap(QSize(16, 16), QIcon::Normal, QIcon::On).toImage();
        QVERIFY(off != on);
        QCOMPARE(green_in_corner(off), 0);
        QVERIFY2(green_in_corner(on) >= 12, qPrintable(emoji));
        QVERIFY(on != dot.pixmap(QSize(16, 16), QIcon::Normal, QIcon::On).toImage());
        // Still the emoji: its colour shows outside the badge.
        QVERIFY(coloured_pixels(on.copy(0, 0, 10, 10)) > 0);
    }
}

void TestMenuEmoji::menu_entries_carry_their_emoji_as_icons() {
    SettingsManager store;
    WatchWindow window(store);
    const std::unique_ptr<QMenu> menu = window._build_context_menu();
    int with_emoji = 0;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The label still holds the emoji, while the action's own text must have lost it, so the
        // two are split separately.
        const LeadingEmoji split = split_leading_emoji(menu_entry_label(*action));
        // No entry draws an emoji in its text; the ones that have one show it as their icon.
        QVERIFY(split_leading_emoji(action->text()).emoji.isEmpty());
        QCOMPARE(action->icon().isNull(), split.emoji.isEmpty());
        with_emoji += split.emoji.isEmpty() ? 0 : 1;
    }
    // Without this total the loop would also pass if the labels had lost their emojis, as both
    // sides would then be empty. Adding or removing an entry with an emoji changes the number.
    QCOMPARE(with_emoji, 18);
}

VELVIX_TEST_MAIN(TestMenuEmoji, QApplication)
#include "tst_menu_emoji.moc"
