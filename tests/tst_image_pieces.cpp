/*
 * Paints small pictures off screen, asks image_pieces() for the boxes that hold their drawn
 * pixels, and checks those boxes from two sides. One test walks the image to see that the boxes
 * lie inside it, do not overlap, leave no drawn pixel out and stay within a budget of number and
 * area. The other lays a picture once whole and once by its boxes on the same ground and wants
 * equal results. Each reads its rows from the slot of the same name ending in _data, which Qt Test
 * runs first.
 */
#include "support/test_home.h"

#include "velvix/faces/image_pieces.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTest>

#include <functional>

using namespace velvix;

namespace {

using Draw = std::function<void(QPainter&)>;

QImage drawn(const QSize& size, const Draw& draw) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, and stray alpha in it would count as drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

} // namespace

Q_DECLARE_METATYPE(Draw)

class TestImagePieces : public QObject {
    Q_OBJECT

private slots:
    void pieces_hold_every_drawn_pixel_data();
    void pieces_hold_every_drawn_pixel();
    void laying_the_pieces_lays_the_image_data();
    void laying_the_pieces_lays_the_image();
};

void TestImagePieces::pieces_hold_every_drawn_pixel_data() {
    QTest::addColumn<Draw>("draw");
    // How many boxes at most, and what share of the image's area they may cover.
    QTest::addColumn<int>("most_pieces");
    QTest::addColumn<double>("most_share");

    QTest::newRow("nothing drawn") << Draw([](QPainter&) {}) << 0 << 0.0;
    QTest::newRow("all drawn, one box")
        << Draw([](QPainter& p) { p.fillRect(QRect(0, 0, 680, 280), Qt::darkBlue); }) << 1 << 1.0;
    // The ring's bounding box is about 663 by 263, some 92 % of the image, so a single box around
    // it breaks the 35 % limit: the hollow middle has to be left out.
    QTest::newRow("a thin ring") << Draw([](QPainter& p) {
        p.setPen(QPen(Qt::cyan, 3));
        p.drawRoundedRect(QRectF(10, 10, 660, 260), 20, 20);
    }) << 40 << 0.35;
    // The bars cover 2160 + 1800 = 3960 pixels and the limit is 9520; one box across both would
    // take 640 x 18 = 11520 and fail.
    QTest::newRow("two texts at the ends of a footer") << Draw([](QPainter& p) {
        p.fillRect(QRect(20, 240, 120, 18), Qt::white);
        p.fillRect(QRect(560, 240, 100, 18), Qt::white);
    }) << 4 << 0.05;
    // Alpha 1 of 255 is the least a drawn pixel can have, so a search that passes over nearly
    // invisible pixels fails here.
    QTest::newRow("one faint pixel")
        << Draw([](QPainter& p) { p.fillRect(QRect(300, 100, 1, 1), QColor(255, 255, 255, 1)); })
        << 1 << 0.01;
}

void TestImagePieces::pieces_hold_every_drawn_pixel() {
    QFETCH(Draw, draw);
    QFETCH(int, most_pieces);
    QFETCH(double, most_share);
    const QImage image = drawn(QSize(680, 280), draw);
    const QList<QRect> pieces = image_pieces(image);

    QRegion covered;
    qint64 area = 0;
    for (const QRect& piece : pieces) {
        QVERIFY(image.rect().contains(piece));
        QVERIFY2(!covered.intersects(piece), "two boxes overlap: a pixel would be laid twice");
        covered += piece;
        area += qint64{piece.width()} * piece.height();
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                QVERIFY2(covered.contains(QPoint(x, y)),
                         qPrintable(QStringLiteral("(%1, %2) left out").arg(x).arg(y)));
        }
    }
    QVERIFY2(pieces.size() <= most_pieces, qPrintable(QString::number(pieces.size())));
    QVERIFY2(area <= most_share * image.width() * image.height(),
             qPrintable(QString::number(double(area) / (image.width() * image.height()))));
}

void TestImagePieces::laying_the_pieces_lays_the_image_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("ratio 1") << 1.0 << QPoint(7, 5);
    QTest::newRow("ratio 2, odd origin") << 2.0 << QPoint(7, 5);
    QTest::newRow("ratio 1.5 lays the whole image") << 1.5 << QPoint(6, 9);
}

void TestImagePieces::laying_the_pieces_lays_the_image() {
    QFETCH(qreal, ratio);
    QFETCH(QPoint, origin);
    QImage ring = drawn(QSize(300, 200), [](QPainter& p) {
        p.setPen(QPen(QColor(255, 120, 0, 200), 2.5));
        p.drawEllipse(QRectF(20, 20, 260, 160));
    });
    const QList<QRect> pieces = image_pieces(ring);
    ring.setDevicePixelRatio(ratio);

    const auto onto = [&](const std::function<void(QPainter&)>& lay) {
        QImage target(QSize(340, 240), QImage::Format_ARGB32_Premultiplied);
        target.setDevicePixelRatio(ratio);
        target.fill(QColor(10, 20, 30));
        QPainter painter(&target);
        // Blending at part strength makes a pixel laid twice differ from one laid once, which
        // opaque painting would hide.
        painter.setOpacity(0.6);
        lay(painter);
        return target;
    };
    // The origin counts device pixels while drawImage() takes logical ones: at ratio 2, (7, 5)
    // becomes (3.5, 2.5). lay_pieces() gets it undivided.
    const QImage want = onto([&](QPainter& p) { p.drawImage(QPointF(origin) / ratio, ring); });
    const QImage got = onto([&](QPainter& p) { lay_pieces(p, ring, pieces, origin); });
    QCOMPARE(got, want);
}

VELVIX_TEST_MAIN(TestImagePieces, QGuiApplication)

#include "tst_image_pieces.moc"
