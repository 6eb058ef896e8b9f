/*
 * Checks the alert style registry and the overlay painting that is driven by it. Some tests
 * compare registry rows, their metadata and the stored default setting with literals written out
 * here. The others paint into off-screen images and compare pixels: the overlay function must
 * match a direct call to the registry entry's painter followed by the badge, and no two entries
 * may give the same picture. Both painting paths use the same image size, badge text and progress,
 * so a pixel difference comes from the drawing itself.
 */
#include "support/test_home.h"

#include "velvix/alerts/alert_overlay.h"
#include "velvix/alerts/alert_styles.h"
#include "velvix/core/settings_schema.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <initializer_list>
#include <nlohmann/json.hpp>

using namespace velvix;
using namespace Qt::StringLiterals;

// Needed so that Qt Test can carry these types as data columns through addColumn and QFETCH.
Q_DECLARE_METATYPE(velvix::AlertPainter)
Q_DECLARE_METATYPE(velvix::FaceKind)

namespace {

// Emoji are spelled as code points so that a typo here cannot mirror one in the registry.
QString cp(std::initializer_list<char32_t> points) {
    // Code points above U+FFFF become surrogate pairs: 0x1F308 gives two QChars, while 0x26A1
    // gives one.
    return QString::fromUcs4(points.begin(), static_cast<qsizetype>(points.size()));
}

QSize face_size(FaceKind face) {
    return face == FaceKind::Digital ? QSize(340, 140) : QSize(260, 260);
}

QImage blank(FaceKind face) {
    QImage image(face_size(face), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without this fill the image comparisons would be
    // meaningless.
    image.fill(Qt::transparent);
    return image;
}

const QString kBadge = u"10:00 AM \u00B7 Top of the Hour"_s;
// Far enough in that every style and the badge draw something.
constexpr double kProgress = 0.35;

QImage overlay(const QString& style, FaceKind face) {
    QImage image = blank(face);
    QPainter painter(&image);
    paint_alert_overlay(painter, QRectF(image.rect()),
                        alert_look(style, u"quorvane_glow"_s, 1.0, kProgress), face, kBadge);
    return image;
}

// What the overlay ought to draw for `style`: the registry entry's painter, then the badge.
QImage through_entry(const AlertStyle& style, const QString& key, FaceKind face) {
    QImage image = blank(face);
    QPainter painter(&image);
    const AlertLook look = alert_look(key, u"quorvane_glow"_s, 1.0, kProgress);
    // Save and restore keep any pen, transform or clip the style sets from reaching the badge.
    painter.save();
    style.paint(painter, QRectF(image.rect()), look, face);
    painter.restore();
    paint_alert_badge(painter, QRectF(image.rect()), look, face, kBadge);
    return image;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// its namesake.
class TestAlertStyles : public QObject {
    Q_OBJECT

private slots:
    void known_rows_data();
    void known_rows();
    void every_entry_is_complete();
    void stored_default_is_the_first_entry();

    void overlay_paints_through_the_entry_data();
    void overlay_paints_through_the_entry();
    void styles_draw_apart_data();
    void styles_draw_apart();
};

void TestAlertStyles::known_rows_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<AlertPainter>("paint");

    QTest::newRow("aurora_sweep") << 0 << u"aurora_sweep"_s
                                  << cp({0x1F308}) + u" Aurora Perimeter Sweep (Laser Glow)"_s
                                  << AlertPainter(&paint_aurora_sweep);
    QTest::newRow("particle_sparkles")
        << 1 << u"particle_sparkles"_s << cp({0x1F4AB}) + u" Luxury Particle Sparkle Fountain"_s
        << AlertPainter(&paint_particle_sparkles);
    QTest::newRow("breathing_halo")
        << 2 << u"breathing_halo"_s << cp({0x26A1}) + u" Ambient Breathing Halo & Beacon"_s
        << AlertPainter(&paint_breathing_halo);
    QTest::newRow("holographic_scan")
        << 3 << u"holographic_scan"_s << cp({0x1F9EC}) + u" Holographic Laser Scan Sweep"_s
        << AlertPainter(&paint_holographic_scan);
}

// The shipped styles keep their places, labels and painters; later rows may follow them.
void TestAlertStyles::known_rows() {
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(AlertPainter, paint);

    // Guards the at() call below, since index comes from the test data and not from the registry.
    QVERIFY(index < ALERT_STYLES.size());
    const auto& [entry_key, style] = ALERT_STYLES.at(index);
    QCOMPARE(entry_key, key);
    // Addresses are compared, not contents, so both lookups must return the registry's own
    // element. The reference binding above keeps &style pointing at that element.
    QCOMPARE(ALERT_STYLES.find(key), &style);
    QCOMPARE(&alert_style_or_default(key), &style);
    QTEST(style.name, "name");
    QVERIFY(style.paint == paint);
}

void TestAlertStyles::every_entry_is_complete() {
    QSet<QString> keys;
    for (const auto& [key, style] : ALERT_STYLES) {
        // The lookup has to come before the insert, or every key would count as its own duplicate.
        QVERIFY2(!key.isEmpty() && !keys.contains(key), qPrintable(key));
        keys.insert(key);
        QVERIFY2(style.paint != nullptr, qPrintable(key));
        // Trimming makes a label of nothing but spaces fail as well.
        QVERIFY2(!style.name.trimmed().isEmpty(), qPrintable(key));
        QVERIFY2(!style.description.trimmed().isEmpty(), qPrintable(key));
        QVERIFY2(!style.description.contains(QLatin1Char('\n')), qPrintable(key));
    }
}

void TestAlertStyles::stored_default_is_the_first_entry() {
    const nlohmann::ordered_json& value = DEFAULT_SETTINGS.at("flash_style");
    // Checked first because get<std::string>() throws on a value of another type.
    QVERIFY(value.is_string());
    QCOMPARE(QString::fromStdString(value.get<std::string>()), u"aurora_sweep"_s);
    // Both sides are held to the same literal, so reordering the registry or changing the setting
    // alone fails here.
    QCOMPARE(ALERT_STYLES.at(0).first, u"aurora_sweep"_s);
}

void TestAlertStyles::overlay_paints_through_the_entry_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("drawn_as");
    QTest::addColumn<FaceKind>("face");

    // Each face gets one row per registry entry plus four unknown keys; with four entries that is
    // 2 x (4 + 4) = 16 rows. Among the unknown keys, one differs from a real key only in case and
    // one only by a trailing space.
    for (const FaceKind face : {FaceKind::Digital, FaceKind::Analog}) {
        const char* face_name = face == FaceKind::Digital ? "digital" : "analog";
        for (const auto& [key, style] : ALERT_STYLES)
            QTest::addRow("%s, %s", qPrintable(key), face_name) << key << key << face;
        // Keys the registry lacks, compared exactly, draw the aurora sweep.
        for (const QString& unknown :
             {u"no_such_style"_s, QString(), u"Aurora_Sweep"_s, u"particle_sparkles "_s})
            QTest::addRow("unknown \"%s\", %s", qPrintable(unknown), face_name)
                << unknown << u"aurora_sweep"_s << face;
    }
}

void TestAlertStyles::overlay_paints_through_the_entry() {
    QFETCH(QString, key);
    QFETCH(QString, drawn_as);
    QFETCH(FaceKind, face);

    const AlertStyle* entry = ALERT_STYLES.find(drawn_as);
    QVERIFY(entry);
    QCOMPARE(&alert_style_or_default(key), entry);
    const QImage drawn = overlay(key, face);
    // Without this, two empty images would satisfy the comparison below.
    QVERIFY(drawn != blank(face));
    // Exact equality relies on painters giving the same pixels for the same look, with nothing
    // random or clock-driven between the two calls.
    QCOMPARE(drawn, through_entry(*entry, key, face));
}

void TestAlertStyles::styles_draw_apart_data() {
    QTest::addColumn<FaceKind>("face");
    QTest::newRow("digital") << FaceKind::Digital;
    QTest::newRow("analog") << FaceKind::Analog;
}

// Each entry has a look of its own: two keys drawn alike would mean one painter serves both.
void TestAlertStyles::styles_draw_apart() {
    QFETCH(FaceKind, face);
    QList<QImage> images;
    for (const auto& [key, style] : ALERT_STYLES)
        images.append(overlay(key, face));
    // Images were appended in registry order, so i and j also index the entries named in the
    // failure message. Starting j at i + 1 visits each pair once: four entries give 6 comparisons.
    for (qsizetype i = 0; i < images.size(); ++i) {
        for (qsizetype j = i + 1; j < images.size(); ++j)
            QVERIFY2(images.at(i) != images.at(j),
                     qPrintable(ALERT_STYLES.at(i).first + u" and "_s + ALERT_STYLES.at(j).first));
    }
}

// Painting text with QPainter needs a QGuiApplication. The moc include follows because the
// Q_OBJECT class is defined in this source file and not in a header.
VELVIX_TEST_MAIN(TestAlertStyles, QGuiApplication)
#include "tst_alert_styles.moc"
