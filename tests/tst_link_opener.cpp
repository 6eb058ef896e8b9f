/*
 * Opens web addresses through open_link(), directly and from the menu and dialogs, and checks that
 * a message box with the address appears when the opening fails and stays away when it succeeds.
 * The PATH is pointed at an empty folder before the first test, so failure is the normal case; a
 * test that wants another outcome registers a URL handler or puts a fake xdg-open in place. The
 * box is looked up among the application's top-level windows, so one left open by an earlier test
 * would spoil the counts, and cleanup() closes them after each test.
 */
#include "support/dialog_controls.h"
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/identity.h"
#include "velvix/core/settings_manager.h"
#include "velvix/dialogs/about_dialog.h"
#include "velvix/dialogs/dialog_images.h"
#include "velvix/dialogs/link_opener.h"
#include "velvix/dialogs/settings_dialog.h"
#include "velvix/window/watch_window.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <memory>

using namespace velvix;
using namespace velvix::test;

// Stands in for the desktop's handler where a test wants the address taken.
class UrlTaker : public QObject {
    Q_OBJECT

public:
    QList<QUrl> taken;

public slots:
    // QDesktopServices calls this by its name, given as text in setUrlHandler(), so it has to stay
    // a slot, and a rename has to reach that string too.
    void take(const QUrl& url) { taken << url; }
};

namespace {

// With nothing on the PATH, every opening fails unless a test installs a handler.
QList<QMessageBox*> unopened_link_messages() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The visibility check leaves out boxes that are closed but not yet deleted, and the
        // object name leaves out other messages.
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->objectName() == QLatin1String("unopened_link") && box->isVisible())
            boxes << box;
    }
    return boxes;
}

void close_messages() {
    for (QMessageBox* box : unopened_link_messages())
        box->close();
    // Carries out at once the deletions queued with deleteLater(), which would otherwise wait for
    // the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestLinkOpener : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void a_link_that_cannot_be_opened_shows_its_address();
    void a_link_the_desktop_takes_shows_nothing();
    void every_maker_link_shows_the_address_when_nothing_opens_it_data();
    void every_maker_link_shows_the_address_when_nothing_opens_it();
    void the_openers_failure_shows_the_address_data();
    void the_openers_failure_shows_the_address();

private:
    QTemporaryDir m_empty_path;
};

void TestLinkOpener::initTestCase() {
    // A desktop without xdg-open or any browser the toolkit knows of; the toolkit looks for
    // them at the first opening.
    QVERIFY(m_empty_path.isValid());
    qputenv("PATH", QFile::encodeName(m_empty_path.path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
}

void TestLinkOpener::init() {
    QVERIFY(wipe_stores());
}

// Runs even when a failed check has made the test return early, so its open boxes do not reach the
// next test or data row.
void TestLinkOpener::cleanup() {
    close_messages();
}

void TestLinkOpener::a_link_that_cannot_be_opened_shows_its_address() {
    QWidget parent;
    const QUrl url(COMPANY_URL);
    QVERIFY(!open_link(url, &parent));

    const QList<QMessageBox*> boxes = unopened_link_messages();
    QCOMPARE(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    QCOMPARE(box->informativeText(), url.toDisplayString());
    QVERIFY(box->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(box->parentWidget(), &parent);
    // Not a modal loop of its own: the caller, and the clock behind it, go on at once.
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
}

void TestLinkOpener::a_link_the_desktop_takes_shows_nothing() {
    UrlTaker taker;
    const QUrl url(COMPANY_URL);
    QDesktopServices::setUrlHandler(url.scheme(), &taker, "take");
    const bool opened = open_link(url, nullptr);
    // Comes before the checks because a failed one returns from the test and would skip it, while
    // the later tests need this scheme without a handler.
    QDesktopServices::unsetUrlHandler(url.scheme());
    QVERIFY(opened);
    QCOMPARE(taker.taken, QList<QUrl>{url});
    QVERIFY(unopened_link_messages().isEmpty());
}

void TestLinkOpener::every_maker_link_shows_the_address_when_nothing_opens_it_data() {
    // The key picks the branch in the test. One that no comparison there knows ends at the
    // "powered_by" label of the about dialog, so a new place needs a branch of its own.
    QTest::addColumn<QString>("where");
    QTest::newRow("menu: Visit") << QStringLiteral("menu");
    QTest::newRow("settings dialog: maker link") << QStringLiteral("settings");
    QTest::newRow("about dialog: Visit button") << QStringLiteral("about visit");
    QTest::newRow("about dialog: developer link") << QStringLiteral("about developer");
    QTest::newRow("about dialog: powered-by link") << QStringLiteral("about powered");
    QTest::newRow("about dialog: overview document link") << QStringLiteral("about overview");
}

void TestLinkOpener::every_maker_link_shows_the_address_when_nothing_opens_it() {
    QFETCH(QString, where);

    SettingsManager store;
    WatchWindow window(store);
    std::unique_ptr<QMenu> menu;
    // Declared after the window, which is the dialog's parent, and so destroyed before it; the
    // other way round the window would delete the dialog first and this pointer would delete it
    // again.
    std::unique_ptr<QWidget> dialog;
    if (where == u"menu") {
        menu = window._build_context_menu();
        auto* visit = menu->findChild<QAction*>(QStringLiteral("action_visit"));
        QVERIFY(visit);
        visit->trigger();
    } else if (where == u"settings") {
        dialog = std::make_unique<SettingsDialog>(store, &window);
        auto* link = control<QLabel>(*dialog, "maker_link");
        QVERIFY(link);
        // With this property on, the label would hand the link to the desktop itself and not emit
        // linkActivated, so the program's own handler, and its message, would be passed by.
        QVERIFY(!link->openExternalLinks());
        emit link->linkActivated(COMPANY_URL);
    } else {
        dialog = std::make_unique<AboutDialog>(DialogImages{}, &window);
        if (where == u"about visit") {
            QPushButton* visit = button(*dialog, QStringLiteral("🌐 Visit Quorvane"));
            QVERIFY(visit);
            visit->click();
        } else if (where == u"about overview") {
            auto* browser = control<QTextBrowser>(*dialog, "overview");
            QVERIFY(browser);
            QVERIFY(!browser->openExternalLinks());
            emit browser->anchorClicked(QUrl(COMPANY_URL));
        } else {
            auto* label =
                control<QLabel>(*dialog, where == u"about developer" ? "developer" : "powered_by");
            QVERIFY(label);
            QVERIFY(!label->openExternalLinks());
            emit label->linkActivated(COMPANY_URL);
        }
    }

    const QList<QMessageBox*> boxes = unopened_link_messages();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->informativeText(), QUrl(COMPANY_URL).toDisplayString());
    close_messages();
}

void TestLinkOpener::the_openers_failure_shows_the_address_data() {
    QTest::addColumn<QByteArray>("opener");
    QTest::addColumn<bool>("box");
    QTest::addColumn<QString>("detail");
    QTest::newRow("browser started") << QByteArray("exit 0") << false << QString();
    // What xdg-open says and does with xdg-utils installed but no browser set up.
    QTest::newRow("no browser set up")
        << QByteArray("echo 'xdg-open: no method available for opening' \"$1\"; exit 3") << true
        << QStringLiteral("no method available");
    // The file exists and is executable, so a search of the PATH finds it, but the system cannot
    // run it without its interpreter. This covers a failed start, where the row above covers a
    // failing exit code.
    QTest::newRow("opener that cannot start")
        << QByteArray("#!/nonexistent/interpreter\n") << true << QString();
}

// A fake xdg-open first on the PATH, as the desktop's opener. The box comes only when it fails,
// and stands beside the window that asked, not over it.
void TestLinkOpener::the_openers_failure_shows_the_address() {
    QFETCH(QByteArray, opener);
    QFETCH(bool, box);
    QFETCH(QString, detail);
    QTemporaryDir bin;
    const QString called = bin.filePath(QStringLiteral("called"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Text that starts with "#!" is the whole script; anything else is wrapped. "exit 0" becomes
    // three lines: the shell, a printf that saves the first argument in the "called" file, then
    // "exit 0". The printf has to come first, as the opener's text ends the script.
    const QByteArray text = opener.startsWith("#!")
                                ? opener
                                : "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(called) +
                                      "'\n" + opener + "\n";
    script.write(text);
    // Flushes the text to disk, and lets the script run: Linux refuses to execute a file that is
    // still open for writing.
    script.close();
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));

    QWidget gadget;
    gadget.setGeometry(100, 100, 340, 140);
    const QUrl url(COMPANY_URL);
    const bool handed_over = open_link(url, &gadget);
    // Put back before the first check, so that a failure cannot leave later tests with a PATH to a
    // deleted folder.
    qputenv("PATH", path);
    // Expected in the failing rows too: true says that the address was handed to an opener, not
    // that a page was opened.
    QVERIFY(handed_over);
    // The opener has ended once its process object is gone.
    QTRY_VERIFY_WITH_TIMEOUT(QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(),
                             10000);
    // Lets events still queued when the process object went away be handled, so that finding no
    // box in the "browser started" row means something.
    QCoreApplication::processEvents();
    if (!opener.startsWith("#!")) {
        QFile said(called);
        QVERIFY(said.open(QIODevice::ReadOnly));
        QCOMPARE(QUrl(QString::fromUtf8(said.readAll())), url);
    }
    const QList<QMessageBox*> boxes = unopened_link_messages();
    QCOMPARE(boxes.size(), box ? 1 : 0);
    if (!box)
        return;
    QCOMPARE(boxes.first()->informativeText(), url.toDisplayString());
    // What the script echoes has to reach the reader: the second row looks for "no method
    // available" inside the longer line its opener prints.
    QVERIFY2(boxes.first()->detailedText().contains(detail),
             qPrintable(boxes.first()->detailedText()));
    // Frames are compared, not client areas, so a title bar over the gadget counts as an overlap;
    // the geometry set above gives the gadget a known place.
    QVERIFY(!boxes.first()->frameGeometry().intersects(gadget.frameGeometry()));
    QVERIFY(boxes.first()->styleSheet().contains(QStringLiteral("#0B0F19")));
}

VELVIX_TEST_MAIN(TestLinkOpener, QApplication)
#include "tst_link_opener.moc"
