/*
 * Pops up the watch window's context menu in digital and in analog mode and checks that it keeps
 * to one column and fits the screen's height. QMenu goes on in a further column when its entries
 * do not fit, so the menu has to be shown before it is measured.
 */
#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/window/watch_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include <memory>
#include <nlohmann/json.hpp>

using namespace velvix;

class TestMenuOnShortScreen : public QObject {
    Q_OBJECT

private slots:
    void one_column_data();
    void one_column();
};

void TestMenuOnShortScreen::one_column_data() {
    QTest::addColumn<QString>("mode");
    // The digital menu has "24-Hour Format" where the analog one has the smooth sweep.
    QTest::newRow("digital") << QStringLiteral("digital");
    QTest::newRow("analog") << QStringLiteral("analog");
}

void TestMenuOnShortScreen::one_column() {
    QFETCH(QString, mode);
    SettingsManager store;
    store.set_held(settings::mode, mode.toStdString());
    WatchWindow window(store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const std::unique_ptr<QMenu> menu = window._build_context_menu();
    const QRect available = window.screen()->availableGeometry();
    // From the top left corner the menu has the full available height below it.
    menu->popup(available.topLeft());
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));

    // Every entry in the first column, and the whole menu on the screen.
    const QList<QAction*> entries = menu->actions();
    // An entry moved to another column would have a different left edge from the first one.
    const int column = menu->actionGeometry(entries.first()).left();
    for (QAction* entry : entries)
        QCOMPARE(menu->actionGeometry(entry).left(), column);
    QVERIFY(menu->height() <= available.height());
    menu->hide();
}

VELVIX_TEST_MAIN(TestMenuOnShortScreen, QApplication)
#include "tst_menu_on_short_screen.moc"
