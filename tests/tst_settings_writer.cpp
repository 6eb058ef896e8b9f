#include "support/settings_fixtures.h"
#include "support/store_checks.h"
#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/settings_writer.h"
#include "velvix/core/user_folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QSettings>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace velvix;
using namespace velvix::test;
using Map = SettingsManager::Map;

namespace {

// Far longer than any test runs: after its first write a writer writes again only when it is
// hurried, flushed or destroyed, so the counts below do not depend on the machine's speed.
constexpr std::chrono::hours kForever{1};

// A spacing the tests below see honoured: the write after it is waited for, and its start
// compared with the start of the one before.
constexpr std::chrono::milliseconds kSpacing{300};
// How long a test waits for a write that must come.
constexpr int kWriteWaitMs = 10000;

Map state(int number) {
    return Map{{"state", number}};
}

// The persist seam: every write is recorded, in the order the writer made them. The first
// `failures` writes throw after recording.
class WriteLog {
public:
    explicit WriteLog(int failures = 0)
        : m_failures(failures) {}

    SettingsWriter::Persist persist() {
        return [this](const Map& settings, const SettingsWriter::Keys& changed) {
            const std::lock_guard lock(m_mutex);
            m_states.push_back(settings.value("state", -1));
            m_keys.push_back(changed);
            m_starts.push_back(std::chrono::steady_clock::now());
            if (m_failures > 0) {
                --m_failures;
                throw std::runtime_error("disk gone");
            }
            return true;
        };
    }

    std::vector<int> states() const {
        const std::lock_guard lock(m_mutex);
        return m_states;
    }
    std::vector<SettingsWriter::Keys> keys() const {
        const std::lock_guard lock(m_mutex);
        return m_keys;
    }
    int count() const { return static_cast<int>(states().size()); }
    // From the start of write `from` to the start of write `to`.
    std::chrono::steady_clock::duration gap(std::size_t from, std::size_t to) const {
        const std::lock_guard lock(m_mutex);
        return m_starts.at(to) - m_starts.at(from);
    }
    int last() const {
        const std::vector<int> all = states();
        return all.empty() ? -1 : all.back();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_states;
    std::vector<SettingsWriter::Keys> m_keys;
    std::vector<std::chrono::steady_clock::time_point> m_starts;
    int m_failures = 0;
};

// A persist that records every write like WriteLog, and holds the write of one chosen state
// until the test opens the gate, so that the test can act while that write is under way.
class GatedWrites {
public:
    explicit GatedWrites(int held_state)
        : m_held_state(held_state) {}

    SettingsWriter::Persist persist() {
        return [this](const Map& settings, const SettingsWriter::Keys& /*changed*/) {
            const int number = settings.value("state", -1);
            if (number == m_held_state) {
                m_entered.release();
                // A watchdog only: a test that never opens the gate fails rather than hangs.
                if (!m_gate.tryAcquire(1, kWriteWaitMs))
                    m_gate_timed_out = true;
            }
            const std::lock_guard lock(m_mutex);
            m_states.push_back(number);
            return true;
        };
    }

    // Whether the held write began within the watchdog's time.
    [[nodiscard]] bool wait_until_held() { return m_entered.tryAcquire(1, kWriteWaitMs); }
    void open() { m_gate.release(); }
    bool gate_timed_out() const { return m_gate_timed_out; }

    std::vector<int> states() const {
        const std::lock_guard lock(m_mutex);
        return m_states;
    }

private:
    const int m_held_state;
    QSemaphore m_entered;
    QSemaphore m_gate;
    std::atomic<bool> m_gate_timed_out{false};
    mutable std::mutex m_mutex;
    std::vector<int> m_states;
};

bool strictly_increasing(const std::vector<int>& states) {
    for (std::size_t i = 1; i < states.size(); ++i) {
        if (states[i] <= states[i - 1])
            return false;
    }
    return true;
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray dump(const Map& value) {
    return QByteArray::fromStdString(value.dump());
}

// What a start would load from the two files as they are now, in a process whose copy of the
// native store is not this one's.
Map loaded_from_disk() {
    const auto loaded =
        load_in_fresh_process(QStringLiteral(VELVIX_SETTINGS_PROBE), qEnvironmentVariable("HOME"),
                              qEnvironmentVariable("XDG_CONFIG_HOME"));
    return loaded ? *loaded : Map(loaded.error().toStdString());
}

} // namespace

class TestSettingsWriter : public QObject {
    Q_OBJECT

private slots:
    void init();

    void burst_is_written_at_most_twice_data();
    void burst_is_written_at_most_twice();
    void first_change_after_quiet_is_written_at_once();
    void change_within_the_spacing_waits();
    void hurry_writes_the_pending_state();
    void flush_with_nothing_pending_writes_nothing();
    void flush_writes_a_map_handed_over_during_a_write();
    void destruction_writes_the_last_state();
    void failed_write_does_not_stop_the_writer();

    void background_store_data();
    void background_store();
    void background_store_writes_at_its_end();
    void immediate_store_has_written_when_set_returns();
};

void TestSettingsWriter::init() {
    QVERIFY(wipe_stores());
}

void TestSettingsWriter::burst_is_written_at_most_twice_data() {
    QTest::addColumn<int>("burst");
    QTest::newRow("one change") << 1;
    QTest::newRow("two changes") << 2;
    QTest::newRow("a drag's worth") << 100;
    QTest::newRow("a long drag") << 5000;
}

// The first change of the burst may be written as it comes; every later one waits out the
// spacing, so a flush at the end writes only the newest.
void TestSettingsWriter::burst_is_written_at_most_twice() {
    QFETCH(int, burst);
    WriteLog log;
    SettingsWriter writer(log.persist(), kForever);
    for (int i = 1; i <= burst; ++i)
        writer.submit(state(i));
    writer.flush();
    const std::vector<int> states = log.states();
    QVERIFY2(!states.empty() && states.size() <= 2, qPrintable(QString::number(states.size())));
    QCOMPARE(states.back(), burst);
    QVERIFY(strictly_increasing(states));
}

void TestSettingsWriter::first_change_after_quiet_is_written_at_once() {
    WriteLog log;
    SettingsWriter writer(log.persist(), kForever);
    writer.submit(state(7));
    QTRY_COMPARE(log.count(), 1);
    QCOMPARE(log.last(), 7);
}

void TestSettingsWriter::change_within_the_spacing_waits() {
    WriteLog log;
    SettingsWriter writer(log.persist(), kSpacing);
    writer.submit(state(1));
    writer.flush();
    QCOMPARE(log.count(), 1);
    writer.submit(state(2));
    // Nothing hurries the writer: the change lands, but not before the spacing has passed.
    QTRY_COMPARE_WITH_TIMEOUT(log.count(), 2, kWriteWaitMs);
    QCOMPARE(log.states(), std::vector<int>({1, 2}));
    QVERIFY(log.gap(0, 1) >= kSpacing);
}

void TestSettingsWriter::hurry_writes_the_pending_state() {
    WriteLog log;
    SettingsWriter writer(log.persist(), kForever);
    writer.submit(state(1));
    writer.flush();
    writer.submit(state(2));
    writer.submit(state(3));
    writer.hurry();
    QTRY_COMPARE(log.count(), 2);
    QCOMPARE(log.last(), 3);

    // With nothing pending, a hurry is not kept for the next change, which waits out the
    // spacing.
    WriteLog spaced;
    SettingsWriter second(spaced.persist(), kSpacing);
    second.submit(state(1));
    QTRY_COMPARE(spaced.count(), 1);
    second.hurry();
    second.submit(state(2));
    QTRY_COMPARE_WITH_TIMEOUT(spaced.count(), 2, kWriteWaitMs);
    QVERIFY(spaced.gap(0, 1) >= kSpacing);
}

void TestSettingsWriter::flush_with_nothing_pending_writes_nothing() {
    WriteLog log;
    SettingsWriter writer(log.persist(), kForever);
    writer.flush();
    QCOMPARE(log.count(), 0);
    writer.submit(state(1));
    writer.flush();
    writer.flush();
    QCOMPARE(log.count(), 1);
}

// A map handed over while a write is under way is not the one being written: the writer's
// count of what it has written must stop at the map it took, or a flush later takes the
// newer map for written and returns without it. Nothing but the flushes hurries the writer
// here, so what has been written at each point does not depend on the machine's speed.
void TestSettingsWriter::flush_writes_a_map_handed_over_during_a_write() {
    GatedWrites writes(1);
    SettingsWriter writer(writes.persist(), kForever);
    writer.submit(state(0));
    writer.flush();

    writer.submit(state(1));
    bool held = false;
    std::thread during_the_write([&] {
        held = writes.wait_until_held();
        writer.submit(state(2));
        writes.open();
    });
    // This flush starts the write of state 1, which returns only once state 2 is handed over.
    writer.flush();
    during_the_write.join();
    QVERIFY(held);
    QVERIFY(!writes.gate_timed_out());
    QCOMPARE(writes.states(), std::vector<int>({0, 1}));

    writer.flush();
    QCOMPARE(writes.states(), std::vector<int>({0, 1, 2}));
}

void TestSettingsWriter::destruction_writes_the_last_state() {
    WriteLog log;
    {
        SettingsWriter writer(log.persist(), kForever);
        writer.submit(state(1));
        writer.flush();
        for (int i = 2; i <= 50; ++i)
            writer.submit(state(i));
    }
    QCOMPARE(log.count(), 2);
    QCOMPARE(log.last(), 50);
}

// The keys of a failed write travel with the next one, and only a write that landed counts as
// having put its keys on disk.
void TestSettingsWriter::failed_write_does_not_stop_the_writer() {
    using Keys = SettingsWriter::Keys;
    WriteLog log(1);
    SettingsWriter writer(log.persist(), kForever);
    const std::uint64_t first = writer.submit(state(1), Keys{"mode"});
    writer.flush();
    QCOMPARE(writer.landed(), std::uint64_t{0});
    const std::uint64_t second = writer.submit(state(2), Keys{"scale"});
    QVERIFY(second > first);
    writer.flush();
    QCOMPARE(writer.landed(), second);
    QCOMPARE(log.states(), std::vector<int>({1, 2}));
    QCOMPARE(log.keys(), std::vector<Keys>({Keys{"mode"}, Keys{"mode", "scale"}}));
    writer.submit(state(3), Keys{"opacity"});
    writer.flush();
    QCOMPARE(log.keys().back(), Keys{"opacity"});
}

void TestSettingsWriter::background_store_data() {
    QTest::addColumn<bool>("through_update");
    QTest::addColumn<int>("changes");
    QTest::newRow("one set") << false << 1;
    QTest::newRow("a drag of sets") << false << 200;
    QTest::newRow("one update") << true << 1;
    QTest::newRow("updates in a row") << true << 30;
}

// After a flush, both places hold exactly what an immediate store would have written.
void TestSettingsWriter::background_store() {
    QFETCH(bool, through_update);
    QFETCH(int, changes);
    SettingsManager sm(SettingsManager::Saving::Background);
    for (int i = 1; i <= changes; ++i) {
        if (through_update)
            sm.update(Map{{"window_x", i}, {"digital_theme", i % 2 ? "dark_oled" : "matrix"}});
        else
            sm.set_held(settings::window_x, i);
    }
    sm.flush();
    COMPARE_JSON(sm.held(settings::window_x), changes);
    QCOMPARE(read_file(SETTINGS_FILE()), SettingsManager::to_json_file_bytes(sm.all()));
    QCOMPARE(dump(loaded_from_disk()), dump(sm.all()));
}

void TestSettingsWriter::background_store_writes_at_its_end() {
    Map expected;
    {
        SettingsManager sm(SettingsManager::Saving::Background, kForever);
        sm.set_held(settings::window_x, 1);
        sm.flush();
        for (int i = 2; i <= 100; ++i)
            sm.set_held(settings::window_y, i);
        sm.set_held(settings::mode, "analog");
        expected = sm.all();
    }
    QCOMPARE(read_file(SETTINGS_FILE()), SettingsManager::to_json_file_bytes(expected));
    QCOMPARE(dump(loaded_from_disk()), dump(expected));
}

// The default store keeps its meaning: nothing to wait for.
void TestSettingsWriter::immediate_store_has_written_when_set_returns() {
    SettingsManager sm;
    sm.set_held(settings::window_x, 321);
    QCOMPARE(read_file(SETTINGS_FILE()), SettingsManager::to_json_file_bytes(sm.all()));
    sm.flush();
    sm.end_burst();
    QCOMPARE(dump(loaded_from_disk()), dump(sm.all()));
}

VELVIX_TEST_MAIN(TestSettingsWriter, QCoreApplication)
#include "tst_settings_writer.moc"
