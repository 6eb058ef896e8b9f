#include "support/dialog_controls.h"
#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/dialogs/about_dialog.h"
#include "velvix/dialogs/dialog_placement.h"
#include "velvix/dialogs/settings_dialog.h"
#include "velvix/window/watch_window.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

using namespace velvix;
using namespace velvix::test;

namespace {

// A 1920 x 1080 desktop with a 40-pixel panel at the bottom, and a second screen left of it.
const QRect kDesktop(0, 0, 1920, 1040);
const QRect kLeftScreen(-1280, 0, 1280, 1024);
// The settings dialog with a title bar and thin borders.
const QSize kDialog(588, 694);

} // namespace

class TestDialogPlacement : public QObject {
    Q_OBJECT

private slots:
    void top_left_data();
    void top_left();
    void size_on_screen_data();
    void size_on_screen();
    void settings_dialog_fits_a_short_screen();
    void about_dialog_beside_the_gadget();
};

void TestDialogPlacement::top_left_data() {
    QTest::addColumn<QRect>("gadget");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("top_left");

    // Right of the gadget, centred on it, 12 pixels away, where the right has more room.
    QTest::newRow("gadget at the default place: right")
        << QRect(100, 100, 340, 140) << kDialog << kDesktop << QPoint(452, 0);
    QTest::newRow("gadget near the right edge: left")
        << QRect(1500, 400, 340, 140) << kDialog << kDesktop << QPoint(900, 122);
    QTest::newRow("gadget in the middle: the wider side")
        << QRect(700, 450, 260, 260) << kDialog << kDesktop << QPoint(972, 232);
    // Centred on a gadget near the top, the dialog would leave the screen: it moves down.
    QTest::newRow("kept on the screen vertically")
        << QRect(1500, 0, 340, 140) << kDialog << kDesktop << QPoint(900, 0);
    QTest::newRow("kept above the panel")
        << QRect(1500, 900, 340, 140) << kDialog << kDesktop << QPoint(900, 346);
    // Too narrow a screen for either side, but room below.
    QTest::newRow("below on a narrow screen")
        << QRect(100, 0, 340, 140) << QSize(588, 400) << QRect(0, 0, 800, 800) << QPoint(0, 152);
    QTest::newRow("above on a narrow screen") << QRect(300, 600, 340, 140) << QSize(588, 400)
                                              << QRect(0, 0, 800, 800) << QPoint(175, 188);
    // No side has room: the side that leaves most of the gadget free, moved onto the screen.
    QTest::newRow("nowhere fits whole")
        << QRect(100, 100, 340, 140) << QSize(588, 590) << QRect(0, 0, 800, 600) << QPoint(212, 0);
    // On the gadget's own screen, whatever the others hold.
    QTest::newRow("a screen left of the primary")
        << QRect(-400, 300, 340, 140) << kDialog << kLeftScreen << QPoint(-1000, 22);
}

void TestDialogPlacement::top_left() {
    QFETCH(QRect, gadget);
    QFETCH(QSize, outer);
    QFETCH(QRect, available);
    QFETCH(QPoint, top_left);

    const QPoint actual = dialog_top_left(gadget, outer, available);
    QCOMPARE(actual, top_left);
    const QRect placed(actual, outer);
    QVERIFY(available.contains(placed) || outer.width() > available.width() ||
            outer.height() > available.height());
}

void TestDialogPlacement::size_on_screen_data() {
    QTest::addColumn<QSize>("designed");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");

    QTest::newRow("fits: as designed") << QSize(580, 660) << kDesktop << QSize(580, 660);
    // 1600 x 1200 at a scale factor of 2 is 800 x 600 logical.
    QTest::newRow("short screen: cut to it")
        << QSize(580, 660) << QRect(0, 0, 800, 600) << QSize(580, 566);
    QTest::newRow("narrow and short")
        << QSize(580, 660) << QRect(0, 0, 500, 400) << QSize(492, 366);
    QTest::newRow("exactly tall enough")
        << QSize(580, 660) << QRect(0, 0, 800, 694) << QSize(580, 660);
}

void TestDialogPlacement::size_on_screen() {
    QFETCH(QSize, designed);
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    QCOMPARE(dialog_size_on_screen(designed, available, QMargins(4, 30, 4, 4)), size);
}

void TestDialogPlacement::settings_dialog_fits_a_short_screen() {
    // The offscreen screen is 800 x 600, the logical size of 1600 x 1200 at a scale of 2.
    SettingsManager store;
    WatchWindow window(store);
    window.show();
    const QRect available = window.screen()->availableGeometry();
    QVERIFY2(available.height() < 660 + 34, "the test needs a screen shorter than the dialog");

    SettingsDialog dialog(store, &window);
    fit_beside(dialog, window);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.height() < 660);
    QVERIFY(available.contains(dialog.frameGeometry()));

    // Apply and Close lie inside the cut dialog, and every page scrolls.
    for (const QString& text : {QStringLiteral("Apply Changes"), QStringLiteral("Close")}) {
        const QPushButton* found = button(dialog, text);
        QVERIFY(found);
        const QRect in_dialog(found->mapTo(&dialog, QPoint(0, 0)), found->size());
        QVERIFY(dialog.rect().contains(in_dialog));
    }
    const auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabs"));
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i)
        QVERIFY(qobject_cast<QScrollArea*>(tabs->widget(i)));
}

void TestDialogPlacement::about_dialog_beside_the_gadget() {
    SettingsManager store;
    store.set(settings::mode, QStringLiteral("analog"));
    store.set(settings::scale, 0.8);
    WatchWindow window(store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A small gadget in the screen's top-left corner: no side holds the 588-wide dialog
    // whole, the right comes nearest, and the dialog moves onto the screen without covering
    // the gadget.
    window.move(0, 0);
    QCOMPARE(window.frameGeometry(), QRect(0, 0, 208, 208));
    AboutDialog dialog(&window);
    fit_beside(dialog, window);
    const QRect available = window.screen()->availableGeometry();
    const QRect outer(dialog.pos(), dialog.size().grownBy(QMargins(4, 30, 4, 4)));
    QVERIFY(available.contains(outer));
    QVERIFY(dialog.pos().x() > window.frameGeometry().right());
}

VELVIX_TEST_MAIN(TestDialogPlacement, QApplication)
#include "tst_dialog_placement.moc"
