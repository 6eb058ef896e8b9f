#include "support/wall_clock_step.h"

#include "velvix/core/wall_clock_watch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

using namespace velvix;

namespace {

// Points `link` at `target` in one rename, as timedatectl and ln -sf do.
bool relink(const QString& link, const QString& target) {
    const QString fresh = link + QStringLiteral(".new");
    QFile::remove(fresh);
    return QFile::link(target, fresh) &&
           ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) == 0;
}

} // namespace

class TestWallClockWatch : public QObject {
    Q_OBJECT

private slots:
    void steps_of_the_clock_are_reported();
    void a_new_zone_is_reported_and_other_files_are_not();
    void an_unwatched_zone_is_said_to_be();
};

void TestWallClockWatch::steps_of_the_clock_are_reported() {
    WallClockWatch watch;
    QVERIFY(watch.sees_steps());
    QSignalSpy changed(&watch, &WallClockWatch::changed);
    if (!velvix::test::step_wall_clock_in_place())
        QSKIP(errno == EPERM ? "setting the wall clock needs CAP_SYS_TIME"
                             : "the wall clock cannot be set here");
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 1);
    // The watch arms itself again for the next step.
    QVERIFY(velvix::test::step_wall_clock_in_place());
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 2);
    QVERIFY(watch.sees_steps());
}

void TestWallClockWatch::a_new_zone_is_reported_and_other_files_are_not() {
    QTemporaryDir etc;
    QVERIFY(etc.isValid());
    const QString zone = etc.filePath(QStringLiteral("localtime"));
    QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/Europe/Berlin"), zone));
    const QString other = etc.filePath(QStringLiteral("hostname"));

    WallClockWatch watch(zone);
    QVERIFY(watch.sees_zone_changes());
    QSignalSpy changed(&watch, &WallClockWatch::changed);

    // Another file of the folder comes and changes, then the zone's link is replaced: one
    // report, for the zone.
    {
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("gadget\n") > 0);
    }
    QVERIFY(relink(zone, QStringLiteral("/usr/share/zoneinfo/America/New_York")));
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), 1);

    // A zone file written over in place, as some systems keep a copy instead of a link.
    QVERIFY(QFile::remove(zone));
    {
        QFile file(zone);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("TZif copy\n") > 0);
    }
    QVERIFY(changed.wait(5000));
    const int after_copy = changed.count();
    QVERIFY(after_copy >= 2);
    {
        QFile file(zone);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        QVERIFY(file.write("changed rules\n") > 0);
    }
    QVERIFY(changed.wait(5000));
    QCOMPARE(changed.count(), after_copy + 1);
}

// A zone file in a folder that cannot be watched is said to be unwatched, so that the reader
// looks the zone up itself.
void TestWallClockWatch::an_unwatched_zone_is_said_to_be() {
    const WallClockWatch watch(QStringLiteral("/nonexistent-velvix-folder/localtime"));
    QVERIFY(!watch.sees_zone_changes());
}

QTEST_GUILESS_MAIN(TestWallClockWatch)
#include "tst_wall_clock_watch.moc"
