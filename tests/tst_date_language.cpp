/*
 * Checks that the date-language setting reaches both the painted window and the keys that decide
 * whether to paint again. The window tests build a WatchWindow over a SettingsManager with its
 * clock fixed at one moment, grab it, and compare the image with one that card_in renders directly
 * in the expected names. The key tests need no window: they compare frame and layer keys whose
 * settings differ in the names alone. The stores are wiped before each test, and the font
 * substitutes are registered once before the first.
 */
#include "support/scoped_environment.h"
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/date_names.h"
#include "velvix/core/settings_manager.h"
#include "velvix/core/time_engine.h"
#include "velvix/faces/digital_renderer.h"
#include "velvix/faces/face_layers.h"
#include "velvix/faces/font_substitutes.h"
#include "velvix/faces/frame_decision.h"
#include "velvix/themes/digital_themes.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

using namespace velvix;
using namespace velvix::test;

// Lets FaceKind be a column of test data. The macro has to stand in the global namespace, hence
// the qualified name.
Q_DECLARE_METATYPE(velvix::FaceKind)

namespace {

// A Wednesday whose texts differ between the languages (SEP 30 against 30. SEPT., WEDNESDAY
// against MITTWOCH), so painting in the wrong names changes the image.
const QDateTime kMoment(QDate(2026, 9, 30), QTime(10, 58, 8, 0));

// The card as the renderer paints it from nothing, in the given names and clock (a first start
// under a 24-hour locale takes that clock).
QImage card_in(const DateNames& names, bool use_24h, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill, two renderings of the same card could
    // compare unequal.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DigitalRenderer::render(
        painter, QRectF(QPointF(0, 0), QSizeF(size)), TimeEngine::snapshot_of(kMoment),
        get_digital_theme(default_of(settings::digital_theme)), use_24h, true, true, true, names);
    return image;
}

} // namespace

class TestDateLanguage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void window_writes_the_chosen_language_data();
    void window_writes_the_chosen_language();
    void a_change_of_language_repaints();
    void another_language_is_another_frame_data();
    void another_language_is_another_frame();
};

void TestDateLanguage::initTestCase() {
    register_font_substitutes();
}

void TestDateLanguage::init() {
    // Runs before each data row as well, so a language stored by one row is not there for the
    // next.
    QVERIFY(wipe_stores());
}

void TestDateLanguage::window_writes_the_chosen_language_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<bool>("in_the_locale");

    QTest::newRow("english, under de_DE")
        << QByteArray("english") << QByteArray("de_DE.UTF-8") << false;
    QTest::newRow("system, under de_DE")
        << QByteArray("system") << QByteArray("de_DE.UTF-8") << true;
    QTest::newRow("system, under ru_RU")
        << QByteArray("system") << QByteArray("ru_RU.UTF-8") << true;
    // The C locale writes the program's own English.
    QTest::newRow("system, under C.UTF-8")
        << QByteArray("system") << QByteArray("C.UTF-8") << false;
    // A value the program does not know writes English, and stays stored as written.
    QTest::newRow("unknown, under de_DE")
        << QByteArray("klingon") << QByteArray("de_DE.UTF-8") << false;
    // Stored values are matched by case: "System" is not "system", so it counts as unknown and
    // gives English.
    QTest::newRow("System, under de_DE")
        << QByteArray("System") << QByteArray("de_DE.UTF-8") << false;
    QTest::newRow("empty, under de_DE") << QByteArray("") << QByteArray("de_DE.UTF-8") << false;
}

void TestDateLanguage::window_writes_the_chosen_language() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, locale);
    QFETCH(bool, in_the_locale);
    ScopedEnvironment environment;
    // Set before the store and the window exist, so that both start under the row's locale.
    environment.set("LC_ALL", locale);

    SettingsManager store;
    store.set_held(settings::date_language, stored.toStdString());
    WatchWindow w(store, WindowClocks{[] { return kMoment; }, {}});
    w.tick_timer()->stop();
    // QImage equality also compares the pixel format, so the grab is brought to the one card_in
    // uses.
    const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

    const DateNames expected =
        in_the_locale ? DateNames(QLocale(QString::fromLatin1(locale))) : DateNames();
    // Guards the row itself: if the de_DE names came out English, the image comparison would pass
    // whichever language the window had chosen.
    QVERIFY(expected.is_english() != in_the_locale);
    QCOMPARE(shown, card_in(expected, store.get(settings::use_24h_format), shown.size()));
    // Falling back to English must not rewrite the choice: "klingon" stays both in the held value
    // and in the file.
    COMPARE_JSON(store.held(settings::date_language), stored.toStdString());
    COMPARE_JSON(read_settings_file()["date_language"], stored.toStdString());
}

// Another choice is a frame of its own: the footer is painted again in the new names.
void TestDateLanguage::a_change_of_language_repaints() {
    ScopedEnvironment environment;
    environment.set("LC_ALL", QByteArray("de_DE.UTF-8"));
    SettingsManager store;
    WatchWindow w(store, WindowClocks{[] { return kMoment; }, {}});
    w.tick_timer()->stop();
    const QImage english = w.grab().toImage();
    const bool use_24h = store.get(settings::use_24h_format);
    // With nothing stored the window writes English even under a German locale; the locale counts
    // only once "system" is chosen.
    QCOMPARE(english, card_in(DateNames(), use_24h, english.size()));

    store.set(settings::date_language, QStringLiteral("system"));
    const QImage german = w.grab().toImage();
    QCOMPARE(german, card_in(DateNames(QLocale(QStringLiteral("de_DE"))), use_24h, german.size()));

    // Going back must give the first image exactly, with nothing left over from the German paint.
    store.set(settings::date_language, QStringLiteral("english"));
    QCOMPARE(w.grab().toImage(), english);
}

void TestDateLanguage::another_language_is_another_frame_data() {
    QTest::addColumn<QString>("theme");
    QTest::addColumn<FaceKind>("mode");
    QTest::newRow("card") << "neon_cyber" << FaceKind::Digital;
    QTest::newRow("dial") << "classic_swiss" << FaceKind::Analog;
}

// The frame and the held layers are keyed by the language too: a paint in the other one is
// drawn afresh, never laid from what was held.
void TestDateLanguage::another_language_is_another_frame() {
    QFETCH(QString, theme);
    QFETCH(FaceKind, mode);
    FaceSettings english;
    english.mode = mode;
    english.theme = theme;
    // A copy, so the names are the only difference between the two settings.
    FaceSettings german = english;
    german.date_names = DateNames(QLocale(QStringLiteral("de_DE")));
    const TimeSnapshot now = TimeEngine::snapshot_of(kMoment);
    const QSize size(340, 140);

    const FrameKey painted = frame_key(now, english, size, 1.0, AlertState::Idle);
    // The control case: equal keys ask for no paint. Without it, a decide_frame that always
    // answered Whole would pass.
    QCOMPARE(decide_frame(painted, frame_key(now, english, size, 1.0, AlertState::Idle)).repaint,
             Repaint::Nothing);
    QCOMPARE(decide_frame(painted, frame_key(now, german, size, 1.0, AlertState::Idle)).repaint,
             Repaint::Whole);
    LayerKey english_layer;
    english_layer.settings = english;
    LayerKey german_layer;
    german_layer.settings = german;
    QVERIFY(!(english_layer == german_layer));
    // The card's key carries the footer's texts themselves, so they must be the German ones and
    // not merely different.
    if (mode == FaceKind::Digital) {
        const FrameKey next = frame_key(now, german, size, 1.0, AlertState::Idle);
        QCOMPARE(next.date_text, german.date_names.date_text(now));
        QCOMPARE(next.day_text, german.date_names.weekday_text(now));
    }
}

// A QApplication, because the tests create and grab a widget.
VELVIX_TEST_MAIN(TestDateLanguage, QApplication)
#include "tst_date_language.moc"
