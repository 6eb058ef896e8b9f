/*
 * Checks the function that decides, from the raw bytes of a settings file, whether its @Variant
 * entries stay within bounds. Each row is a small file with one entry under test and the expected
 * answer, and the single test passes it on with a fixed nesting limit. Accepted rows are mostly
 * real values serialized by a helper; refused ones are mostly escapes written by hand, since they
 * claim more than they hold.
 */
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/variant_bounds.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointF>
#include <QRect>
#include <QTest>
#include <QUrl>

using namespace velvix;

namespace {

// The rows nested 100 and 300 deep fall on either side of this limit.
constexpr int kNesting = 256;

// Built from the inside out around an empty list, so depth 2 gives a list in a list in a list: one
// more list than the depth.
QVariant nested_list(int depth) {
    QVariant list = QVariantList{};
    for (int level = 0; level < depth; ++level)
        list = QVariantList{list};
    return list;
}

// The value is pasted in as it is, so callers must escape it themselves. Ordinary keys stand
// before and after it.
QByteArray store_with(const QByteArray& value) {
    return "[General]\nmode=digital\nentry=" + value + "\nscale=1.5\n";
}

} // namespace

class TestVariantBounds : public QObject {
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
};

void TestVariantBounds::entries_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("bounded");

    using test::variant_entry;
    QTest::newRow("no variant at all") << store_with("plain text, with a comma") << true;
    QTest::newRow("double") << store_with(variant_entry(2.5)) << true;
    // Raw literals keep the backslashes, so the check gets the escapes as text, just as a file
    // holds them.
    QTest::newRow("float, as Qt 4 numbered it")
        << store_with(R"(@Variant(\0\0\0\x87\x41\x20\0\0))") << true;
    QTest::newRow("text") << store_with(variant_entry(QStringLiteral("grüße"))) << true;
    QTest::newRow("bytes") << store_with(variant_entry(QByteArray(300, 'b'))) << true;
    QTest::newRow("date and time")
        << store_with(variant_entry(QDateTime(QDate(2026, 5, 5), QTime(10, 0)))) << true;
    QTest::newRow("web address") << store_with(variant_entry(QUrl("https://example.org"))) << true;
    QTest::newRow("rectangle and point")
        << store_with(variant_entry(QVariantList{QRect(1, 2, 3, 4), QPointF(1.5, 2.5)})) << true;
    QTest::newRow("map of lists") << store_with(variant_entry(
                                         QVariantMap{{"a", QStringList{"x", "y"}}, {"b", 1}}))
                                  << true;
    // The hex escape ends at m, which is no hex digit, so \x42m is two bytes.
    QTest::newRow("written with plain escapes")
        << store_with(R"(@Variant(\0\0\0\x6\x42m\x1a\x94\xa2\0\0\0))") << true;
    QTest::newRow("nested 100 deep") << store_with(variant_entry(nested_list(100))) << true;
    QTest::newRow("two variants in a list")
        << store_with(variant_entry(1) + ", " + variant_entry(2.0)) << true;

    // Each of these asked Qt for gigabytes, or for one call per level, before a byte of it
    // was read.
    QTest::newRow("list of four billion")
        << store_with(R"(@Variant(\0\0\0\t\xff\xff\xff\xf0))") << false;
    QTest::newRow("text list of four billion")
        << store_with(R"(@Variant(\0\0\0\v\x7f\xff\xff\xff\0\0\0\0))") << false;
    QTest::newRow("map of a billion")
        << store_with(R"(@Variant(\0\0\0\b@\0\0\0\0\0\0\0))") << false;
    QTest::newRow("text longer than the entry")
        << store_with(R"(@Variant(\0\0\0\n\0\x10\0\0\0a))") << false;
    // Sixteen elements are claimed but only eight bytes follow.
    QTest::newRow("count backed by too few bytes")
        << store_with(R"(@Variant(\0\0\0\t\0\0\0\x10\0\0\0\x2\0\0\0\x1))") << false;
    // The outer count of one is honest, so the check has to look at the counts inside as well.
    QTest::newRow("huge list inside a list")
        << store_with(R"(@Variant(\0\0\0\t\0\0\0\x1\0\0\0\t\xff\xff\xff\0))") << false;
    QTest::newRow("nested past the bound") << store_with(variant_entry(nested_list(300))) << false;
    QTest::newRow("picture") << store_with(R"(@Variant(\0\0\0\x46\0\0\0\0))") << false;
    QTest::newRow("type named by text")
        << store_with(R"(@Variant(\0\0\0\x7f\0\0\0\x6QColor\0))") << false;
    QTest::newRow("cut short") << store_with(R"(@Variant(\0\0\0\x6\x42m))") << false;
    // The delimiter x is needed because the text itself contains a parenthesis followed by a
    // quote, which would end a plain raw literal.
    QTest::newRow("inside quotes")
        << store_with(R"x("@Variant(\0\0\0\t\xff\xff\xff\xf0)")x") << false;
    QTest::newRow("second value of a list")
        << store_with("1, " + QByteArray(R"(@Variant(\0\0\0\t\xff\xff\xff\xf0))")) << false;
    // The same bytes as the list of four billion, in octal: \11 is the tab, \377 is ff and \360 is
    // f0.
    QTest::newRow("octal escapes") << store_with(R"(@Variant(\0\0\0\11\377\377\377\360))") << false;
    // Not a raw literal, because a real line break must follow the lone backslash.
    QTest::newRow("continued on the next line")
        << store_with("@Variant(\\0\\0\\0\\t\\\n\\xff\\xff\\xff\\xf0)") << false;
    // Qt drops "\ ", so the stream is a list of four billion; read with the space, it would be
    // a long integer of eight bytes.
    QTest::newRow("an escape Qt drops")
        << store_with(R"(@Variant(\0\0\0\ \t\xff\xff\xff\xf0\0\0\0\0))") << false;
}

void TestVariantBounds::entries() {
    QFETCH(QByteArray, file);
    QFETCH(bool, bounded);
    QCOMPARE(variant_entries_bounded(file, kNesting), bounded);
}

// QRect, QPointF and QUrl belong to Qt Core, so no GUI application is needed.
VELVIX_TEST_MAIN(TestVariantBounds, QCoreApplication)
#include "tst_variant_bounds.moc"
