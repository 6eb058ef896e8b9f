/*
 * Runs a SettingsManager against files on disk in both places it keeps settings, the native
 * QSettings store and the JSON backup, and compares the outcome with exact expected text. QtTest
 * calls init() before each test function and data row, so a test begins with wiped stores; it then
 * plants files, constructs a manager, which loads during construction, and checks the held values
 * and often what a save left behind. Values are mostly compared as dumped JSON, so kind and member
 * order count as well as the value: 2 is not 2.0. Functions ending in _data fill the table for the
 * test whose name they extend. Two small helper classes count file replacements and limit file
 * size.
 */
#include "support/later_rows.h"
#include "support/settings_fixtures.h"
#include "support/test_home.h"

#include "velvix/core/settings_manager.h"
#include "velvix/core/user_folders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QTest>

#include <climits>
#include <csignal>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace velvix;
using namespace velvix::test;
using Map = SettingsManager::Map;

namespace {

// Exact bytes expected in the backup after untouched defaults are saved: two spaces of indent,
// table order, whole reals written with a fraction such as 1.0. The text ends in a closing brace
// without a line break, and set_appends_new_keys_and_saves_both_places relies on that when it cuts
// the last two bytes to add a member.
const QByteArray kDefaultFile = with_later_rows_json(R"({
  "mode": "digital",
  "digital_theme": "neon_cyber",
  "analog_theme": "classic_swiss",
  "show_seconds": true,
  "use_24h_format": false,
  "show_date": true,
  "show_day_of_week": true,
  "always_on_top": true,
  "smooth_second_hand": true,
  "opacity": 1.0,
  "scale": 1.0,
  "locked_position": false,
  "window_x": 100,
  "window_y": 100,
  "sound_hourly_chime": false,
  "auto_switch_hourly": false,
  "auto_switch_mode": "toggle_mode",
  "interval_flash_enabled": true,
  "interval_flash_mode": "hourly_and_half",
  "flash_style": "aurora_sweep",
  "flash_duration": 1.5,
  "flash_color": "quorvane_glow",
  "flash_intensity": 1.0
})");

// Every key of the first release with a value other than its default, as the native store
// writes it to disk.
const QByteArray kFullNativeFile = with_later_rows_native("[General]\n"
                                                          "mode=analog\n"
                                                          "digital_theme=matrix_green\n"
                                                          "analog_theme=midnight_luxury\n"
                                                          "show_seconds=false\n"
                                                          "use_24h_format=true\n"
                                                          "show_date=false\n"
                                                          "show_day_of_week=false\n"
                                                          "always_on_top=false\n"
                                                          "smooth_second_hand=false\n"
                                                          "opacity=0.6\n"
                                                          "scale=2\n"
                                                          "locked_position=true\n"
                                                          "window_x=-250\n"
                                                          "window_y=300\n"
                                                          "sound_hourly_chime=true\n"
                                                          "auto_switch_hourly=true\n"
                                                          "auto_switch_mode=next_theme\n"
                                                          "interval_flash_enabled=false\n"
                                                          "interval_flash_mode=hourly\n"
                                                          "flash_style=pulse_glow\n"
                                                          "flash_duration=2.25\n"
                                                          "flash_color=golden_amber\n"
                                                          "flash_intensity=0.5\n");

// The same settings as kFullNativeFile, in the kinds a load must restore. The two must change
// together. Kinds matter here: the native text says scale=2, yet the value is the real 2.0,
// because the comparison is made on dumped text.
const Map kFullNativeMap = with_later_rows({
    {"mode", "analog"},
    {"digital_theme", "matrix_green"},
    {"analog_theme", "midnight_luxury"},
    {"show_seconds", false},
    {"use_24h_format", true},
    {"show_date", false},
    {"show_day_of_week", false},
    {"always_on_top", false},
    {"smooth_second_hand", false},
    {"opacity", 0.6},
    {"scale", 2.0},
    {"locked_position", true},
    {"window_x", -250},
    {"window_y", 300},
    {"sound_hourly_chime", true},
    {"auto_switch_hourly", true},
    {"auto_switch_mode", "next_theme"},
    {"interval_flash_enabled", false},
    {"interval_flash_mode", "hourly"},
    {"flash_style", "pulse_glow"},
    {"flash_duration", 2.25},
    {"flash_color", "golden_amber"},
    {"flash_intensity", 0.5},
});

// A file that cannot be opened gives a marker instead of empty bytes, so a comparison can tell a
// missing file from an empty one.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The entry goes into the file as it stands, so it must already be in the store's own spelling,
// such as @Invalid() for no value or "a, b" for a list.
void write_native(const QByteArray& key, const QByteArray& entry) {
    write_file(native_store_file(), "[General]\n" + key + "=" + entry + "\n");
}

// Ways to leave the native store without an answer: no file, a folder under the file's name, a
// section header without its closing bracket, and a plain file where the store's folder belongs.
enum class NativeState { Empty, Folder, Malformed, Blocked };

// Expects the stores to be wiped beforehand, which is why Empty has nothing to do.
void put_native_store(NativeState state) {
    switch (state) {
    case NativeState::Empty:
        break;
    case NativeState::Folder:
        QDir().mkpath(native_store_file());
        break;
    case NativeState::Malformed:
        write_file(native_store_file(), "[General\nmode=analog\n");
        break;
    case NativeState::Blocked:
        write_file(native_store_dir(), "a file where the store's folder belongs");
        break;
    }
}

// Keeps the members in the order the map holds them, so two maps with equal values in a different
// order compare as different.
QByteArray dump(const Map& value) {
    return QByteArray::fromStdString(value.dump());
}

// Parsing the text again as nlohmann::json sorts the members by key, so order stops counting:
// {"b":1,"a":2} and {"a":2,"b":1} both end up as {"a":2,"b":1}.
QByteArray sorted_dump(const Map& value) {
    return QByteArray::fromStdString(nlohmann::json::parse(value.dump()).dump());
}

// The keys come in map order, so comparing two lists checks the order as well as the presence of
// keys.
QStringList keys_of(const Map& map) {
    QStringList keys;
    for (const auto& [key, value] : map.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Hidden entries are listed too, because the temporary copies of the backup have names that begin
// with a dot and a plain listing would miss one left behind.
QStringList folder_entries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                QDir::System);
}

QVariant native_value(const QString& key) {
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                          QStringLiteral("Velvix"));
    return store.value(key);
}

// Counts the times a file of the given name newly appears in a folder: created there or
// renamed onto. Each completed replacement of the file shows as exactly one such event.
class ReplacementWatch {
public:
    // The folder must exist already, or no watch can be added and valid() gives false. Events from
    // before construction are not seen, which is why the tests save once and create the watch
    // afterwards. The non-blocking flag lets count() stop at an empty queue instead of waiting for
    // the next event.
    ReplacementWatch(const QString& folder, const QByteArray& name)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_name(name) {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                        IN_CREATE | IN_MOVED_TO);
    }
    // Closing the descriptor drops its watch as well, so m_watch needs no removal of its own.
    ~ReplacementWatch() {
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would share the descriptor, and the second destructor would close it again.
    ReplacementWatch(const ReplacementWatch&) = delete;
    ReplacementWatch& operator=(const ReplacementWatch&) = delete;

    // Check this before relying on count(): on a bad descriptor read() fails at once and the count
    // stays 0, which looks just like no replacement.
    bool valid() const { return m_fd >= 0 && m_watch >= 0; }

    // Takes the waiting events off the queue and adds the matching ones to a running total. The
    // result is counted from construction, not from the previous call: one save and then two more
    // give 1 and then 3.
    int count() {
        // The events are read in place through a cast, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[8192];
        ssize_t length = 0;
        // Once the queue is empty the non-blocking read returns -1, which ends the loop.
        while ((length = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // An event with a length of 0 carries no name. A name that is there may be padded
                // with null bytes; comparing a QByteArray with a C string stops at the first of
                // them, so the padding does not matter.
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                // Events differ in size: the fixed header is followed by len bytes of name,
                // padding included.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    QByteArray m_name;
    int m_count = 0;
};

// Caps the size of any file this process writes, the way a nearly full disk does: a write
// that would cross the cap is cut short.
class FileSizeCap {
public:
    // The limit belongs to the whole process, so while this object lives it also covers the native
    // store's file and anything else written. Keep its scope as short as the write under test.
    explicit FileSizeCap(rlim_t bytes) {
        // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write reports an error instead, and that is the case the test wants.
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old_limit);
        // Just the soft limit is lowered. The hard limit keeps its old value, so the destructor
        // can raise the soft one again without special rights.
        rlimit capped = m_old_limit;
        capped.rlim_cur = bytes;
        m_applied = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    // The limit goes back before the signal handler. In the other order a write in between could
    // meet the cap with the default handler in place and end the process.
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &m_old_limit);
        std::signal(SIGXFSZ, m_old_handler);
    }
    // A second object with the same saved state would lift the cap when the first of the two is
    // destroyed.
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

    bool applied() const { return m_applied; }

private:
    rlimit m_old_limit{};
    // Holds what std::signal returned, so a handler set elsewhere survives the object.
    void (*m_old_handler)(int) = SIG_DFL;
    bool m_applied = false;
};

// JSON has no spelling for infinity or not-a-number, so two bare words stand for them. The rest is
// parsed as JSON, which means that text needs quotes of its own: "abc" with the quotes, not abc.
// Text that is no JSON, empty text included, makes the parse throw, so callers check for empty
// first.
Map parse_held(const QByteArray& text) {
    if (text == "inf")
        return std::numeric_limits<double>::infinity();
    if (text == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    return Map::parse(text.toStdString());
}

} // namespace

// Lets the type be a column of a QtTest table and be read with QFETCH. The macro has to stand at
// global scope, after the type is known.
Q_DECLARE_METATYPE(NativeState)
Q_DECLARE_METATYPE(Map)

class TestSettingsManager : public QObject {
    Q_OBJECT

private slots:
    // Not a test: QtTest recognises the name of this slot and calls it ahead of the tests and
    // their data rows.
    void init();

    void first_start_gives_the_defaults_and_saves_them();
    void native_entries_are_converted_by_the_default_kind_data();
    void native_entries_are_converted_by_the_default_kind();
    void unconvertible_native_entry_costs_only_its_own_key();
    void saved_values_read_back_from_the_native_file();
    void unreadable_native_store_falls_back_to_the_file_data();
    void unreadable_native_store_falls_back_to_the_file();
    void damaged_native_file_yields_to_a_good_backup_data();
    void damaged_native_file_yields_to_a_good_backup();
    void files_the_store_writes_never_count_as_damaged();
    void nesting_beyond_any_the_program_writes_is_refused();

    void json_file_layout_data();
    void json_file_layout();
    void values_taken_from_the_file_are_written_back_exactly();
    void failed_write_leaves_the_old_file();
    void store_without_keys_gives_way_to_the_backup_data();
    void store_without_keys_gives_way_to_the_backup();
    void oversized_store_is_kept_aside();
    void variant_asking_for_gigabytes_sets_the_store_aside_data();
    void variant_asking_for_gigabytes_sets_the_store_aside();
    void stale_temporary_copies_are_removed_at_start();
    void held_lock_delays_saves_a_second_at_most();
    void native_folder_removed_while_running_comes_back();
    void save_recreates_a_removed_data_folder_data();
    void save_recreates_a_removed_data_folder();

    void held_values_keep_their_kind();
    void set_appends_new_keys_and_saves_both_places();
    void update_merges_in_order_and_saves_once();

    void real_reads_data();
    void real_reads();
    void int_reads_data();
    void int_reads();
    void bool_reads_data();
    void bool_reads();
    void typed_writes_keep_to_the_rows();
    void a_batch_saves_once();
    void text_reads();
};

// Also called by hand in the middle of nesting_beyond_any_the_program_writes_is_refused, to start
// a new case there with wiped stores.
void TestSettingsManager::init() {
    QVERIFY(wipe_stores());
}

// With both places empty, construction fills in the defaults but writes nothing; the first save
// creates both files.
void TestSettingsManager::first_start_gives_the_defaults_and_saves_them() {
    SettingsManager sm;
    QCOMPARE(dump(sm.all()), dump(DEFAULT_SETTINGS));
    QVERIFY(!QFileInfo::exists(SETTINGS_FILE()));
    QVERIFY(!QFileInfo::exists(native_store_file()));

    sm.save();
    QCOMPARE(read_file(SETTINGS_FILE()), kDefaultFile);
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                          QStringLiteral("Velvix"));
    // Ties the fixtures to the store itself: if the path helper and QSettings disagreed, the tests
    // that plant a native file would plant it where nobody reads.
    QCOMPARE(store.fileName(), native_store_file());
    // An exact count, so the store may hold no bookkeeping entry next to the settings.
    QCOMPARE(store.allKeys().size(), qsizetype(SETTING_COUNT));
    // The keys belong to the General section, which QSettings does not report as a group. A name
    // in this list would mean that a key had been saved under a prefix.
    QCOMPARE(store.childGroups(), QStringList());
}

// Each row plants one native entry and names the JSON the manager must then hold. Among the reals
// and integers, an expected value equal to the default (1.0 for scale, 1.5 for flash_duration, 100
// for window_x) means that the entry is refused and the default stays.
void TestSettingsManager::native_entries_are_converted_by_the_default_kind_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("expected");

    // Booleans: keys whose default is the opposite of the expected result.
    QTest::newRow("TRUE") << QByteArray("use_24h_format") << QByteArray("TRUE")
                          << QByteArray("true");
    QTest::newRow("yes") << QByteArray("use_24h_format") << QByteArray("yes") << QByteArray("true");
    QTest::newRow("YeS") << QByteArray("use_24h_format") << QByteArray("YeS") << QByteArray("true");
    QTest::newRow("text 1") << QByteArray("use_24h_format") << QByteArray("1")
                            << QByteArray("true");
    // Text counts as true when it is true, yes or 1, in whatever letter case. Other words give
    // false rather than the default, so "on" turns off show_seconds, which is on by default.
    QTest::newRow("on") << QByteArray("show_seconds") << QByteArray("on") << QByteArray("false");
    QTest::newRow("text 0") << QByteArray("show_seconds") << QByteArray("0") << QByteArray("false");
    QTest::newRow("empty text") << QByteArray("show_seconds") << QByteArray("")
                                << QByteArray("false");
    QTest::newRow("text 2") << QByteArray("show_seconds") << QByteArray("2") << QByteArray("false");
    // A typed number follows another rule than text: it is true unless it is zero. The integer 5
    // gives true, while the text 2 in the row above gives false.
    QTest::newRow("integer 0") << QByteArray("show_seconds") << variant_entry(0)
                               << QByteArray("false");
    QTest::newRow("integer 5") << QByteArray("use_24h_format") << variant_entry(5)
                               << QByteArray("true");
    // Guards against going through an integer first, which would cut 0.5 to 0 and give false.
    QTest::newRow("real 0.5") << QByteArray("use_24h_format") << variant_entry(0.5)
                              << QByteArray("true");
    QTest::newRow("real 0") << QByteArray("show_seconds") << variant_entry(0.0)
                            << QByteArray("false");
    QTest::newRow("no value") << QByteArray("show_seconds") << QByteArray("@Invalid()")
                              << QByteArray("false");
    // An unquoted comma makes QSettings return a list, and a list with elements counts as true.
    QTest::newRow("list") << QByteArray("use_24h_format") << QByteArray("a, b")
                          << QByteArray("true");

    // Reals: text is parsed, and the result is a real even when it looks whole.
    QTest::newRow("text 1.25") << QByteArray("scale") << QByteArray("1.25") << QByteArray("1.25");
    // The expected 2.0 shows that the kind comes from the row's default and not from how the text
    // looks.
    QTest::newRow("whole text") << QByteArray("scale") << QByteArray("2") << QByteArray("2.0");
    QTest::newRow("exponent") << QByteArray("scale") << QByteArray("1e+20") << QByteArray("1e+20");
    QTest::newRow("negative") << QByteArray("opacity") << QByteArray("-0.5") << QByteArray("-0.5");
    QTest::newRow("integer to real")
        << QByteArray("scale") << variant_entry(2) << QByteArray("2.0");
    QTest::newRow("real garbage") << QByteArray("scale") << QByteArray("abc") << QByteArray("1.0");
    // Qt's number parsing accepts the word nan, so a successful parse is not enough to take the
    // value.
    QTest::newRow("real nan") << QByteArray("flash_duration") << QByteArray("nan")
                              << QByteArray("1.5");
    QTest::newRow("real from list")
        << QByteArray("scale") << QByteArray("1, 2") << QByteArray("1.0");

    // Integers: text is parsed as a decimal integer, a real is truncated toward zero.
    QTest::newRow("text 120") << QByteArray("window_x") << QByteArray("120") << QByteArray("120");
    QTest::newRow("negative text")
        << QByteArray("window_y") << QByteArray("-40") << QByteArray("-40");
    // A typed real is cut toward zero, 12.5 to 12 and -7.9 to -7. The same 12.5 as text, two rows
    // on, is no decimal integer and leaves the default 100.
    QTest::newRow("real 12.5") << QByteArray("window_x") << variant_entry(12.5) << QByteArray("12");
    QTest::newRow("real -7.9") << QByteArray("window_x") << variant_entry(-7.9) << QByteArray("-7");
    QTest::newRow("text 12.5") << QByteArray("window_x") << QByteArray("12.5") << QByteArray("100");
    QTest::newRow("text 12px") << QByteArray("window_x") << QByteArray("12px") << QByteArray("100");
    QTest::newRow("integer from nothing")
        << QByteArray("window_x") << QByteArray("@Invalid()") << QByteArray("100");

    // Text: recorded as the store hands it back.
    QTest::newRow("text") << QByteArray("mode") << QByteArray("analog") << QByteArray("\"analog\"");
    QTest::newRow("digits stay text")
        << QByteArray("mode") << QByteArray("123") << QByteArray("\"123\"");
    QTest::newRow("true stays text")
        << QByteArray("mode") << QByteArray("true") << QByteArray("\"true\"");
    QTest::newRow("non-ASCII text")
        << QByteArray("mode") << QByteArray("caf\xc3\xa9") << QByteArray("\"caf\xc3\xa9\"");
    // A text setting takes over the missing value as null, whereas the integer row above keeps its
    // default for the same entry.
    QTest::newRow("null") << QByteArray("mode") << QByteArray("@Invalid()") << QByteArray("null");
    QTest::newRow("text list") << QByteArray("mode") << QByteArray("a, b")
                               << QByteArray(R"(["a","b"])");
    // A list of one stays a list and is not unwrapped to its single text.
    QTest::newRow("one-item list")
        << QByteArray("mode") << variant_entry(QVariantList{QStringLiteral("a")})
        << QByteArray(R"(["a"])");
    QTest::newRow("object") << QByteArray("mode") << variant_entry(QVariantMap{{"k", 1}})
                            << QByteArray(R"({"k":1})");
    // A text row does not turn other kinds into text: the integer stays 5, not "5".
    QTest::newRow("integer kept") << QByteArray("mode") << variant_entry(5) << QByteArray("5");
}

void TestSettingsManager::native_entries_are_converted_by_the_default_kind() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, expected);

    // No backup is planted, so the store speaks alone although it lacks nearly the whole table.
    write_native(key, entry);
    const SettingsManager sm;
    QCOMPARE(dump(sm.held(setting_named(key.toStdString()).value())), expected);
    // The missing keys are filled in and the order is that of the table, wherever the one planted
    // key stands in it.
    QCOMPARE(keys_of(sm.all()), keys_of(DEFAULT_SETTINGS));
}

void TestSettingsManager::unconvertible_native_entry_costs_only_its_own_key() {
    // The text 12.5 is no integer, so this one entry cannot be converted while the rest of the
    // file stays whole.
    write_file(native_store_file(),
               QByteArray(kFullNativeFile).replace("window_x=-250", "window_x=12.5"));
    // The backup holds other values; it must not be read while the native store answers.
    write_file(SETTINGS_FILE(), kDefaultFile);

    const SettingsManager sm;
    Map expected = kFullNativeMap;
    // 100 is the table's default, and the backup holds the same number. That the backup was not
    // read shows in the other keys, which must keep the native values.
    expected["window_x"] = 100;
    QCOMPARE(dump(sm.all()), dump(expected));
}

void TestSettingsManager::saved_values_read_back_from_the_native_file() {
    {
        // The update saves by itself, so the file is on disk when this scope ends.
        SettingsManager sm;
        sm.update(kFullNativeMap);
    }
    // A time stamp the toolkit's cache has not seen, so the next store parses the text on disk
    // instead of reusing what this process wrote. Rewriting the file is not enough: a rewrite
    // within the same millisecond, with the same size, keeps the stamp the cache knows.
    {
        QFile file(native_store_file());
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime stamp = file.fileTime(QFileDevice::FileModificationTime);
        // Setting the stamp needs the file open for writing, although its content is not touched.
        // Moving it back by a minute makes it differ from the cached one for certain.
        QVERIFY(file.setFileTime(stamp.addSecs(-60), QFileDevice::FileModificationTime));
    }
    // Text here proves that the file was parsed again: from the cache the value would still be a
    // boolean. Without this check the comparison below could pass without any conversion from
    // text.
    QVERIFY(native_value(QStringLiteral("show_seconds")).typeId() == QMetaType::QString);

    const SettingsManager reloaded;
    QCOMPARE(dump(reloaded.all()), dump(kFullNativeMap));
}

// The rows pair a silent native store with different backups. In the file column empty bytes mean
// no backup at all, and "<folder>" puts a folder in its place.
void TestSettingsManager::unreadable_native_store_falls_back_to_the_file_data() {
    QTest::addColumn<NativeState>("native");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");

    // Members taken from the backup come first, in the file's order, and the missing defaults
    // follow in table order. The value stays the integer 2, since values from JSON are not
    // converted to the row's kind, and the unknown foo is dropped.
    Map example = {{"scale", 2}};
    for (const auto& [key, value] : DEFAULT_SETTINGS.items()) {
        if (key != "scale")
            example[key] = value;
    }
    QTest::newRow("folder, good file")
        << NativeState::Folder << QByteArray(R"({"scale": 2, "foo": "dropped"})") << dump(example);

    // Shows the same ordering with two members that stand in the reverse of table order.
    Map in_file_order = {{"flash_color", "pure_white"}, {"mode", "analog"}};
    for (const auto& [key, value] : DEFAULT_SETTINGS.items()) {
        if (!in_file_order.contains(key))
            in_file_order[key] = value;
    }
    const QByteArray two_members = R"({"flash_color": "pure_white", "foo": 1, "mode": "analog"})";
    QTest::newRow("malformed, good file")
        << NativeState::Malformed << two_members << dump(in_file_order);
    QTest::newRow("blocked folder, good file")
        << NativeState::Blocked << two_members << dump(in_file_order);

    // JSON already carries the kind of a value, so even text for scale and null for mode are held
    // as found. The typed reads deal with them later; see real_reads and text_reads.
    Map any_kind = {{"scale", "abc"}, {"mode", nullptr}, {"window_x", 1.5}};
    for (const auto& [key, value] : DEFAULT_SETTINGS.items()) {
        if (!any_kind.contains(key))
            any_kind[key] = value;
    }
    QTest::newRow("values of any kind kept")
        << NativeState::Folder << QByteArray(R"({"scale": "abc", "mode": null, "window_x": 1.5})")
        << dump(any_kind);

    const QByteArray defaults = dump(DEFAULT_SETTINGS);
    // A backup that is cut short gives none of its values: the scale of 2 before the cut is lost
    // too.
    QTest::newRow("invalid JSON") << NativeState::Folder << QByteArray(R"({"scale": 2,)")
                                  << defaults;
    QTest::newRow("not an object")
        << NativeState::Folder << QByteArray(R"([{"scale": 2}])") << defaults;
    QTest::newRow("text at top level")
        << NativeState::Malformed << QByteArray(R"("scale")") << defaults;
    QTest::newRow("file missing") << NativeState::Folder << QByteArray() << defaults;
    QTest::newRow("file is a folder") << NativeState::Folder << QByteArray("<folder>") << defaults;
    // A store without a file is no failure, yet it has no keys to offer, so the backup is used
    // here as well.
    QTest::newRow("readable empty store gives way to the file")
        << NativeState::Empty << two_members << dump(in_file_order);
}

void TestSettingsManager::unreadable_native_store_falls_back_to_the_file() {
    QFETCH(NativeState, native);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);

    put_native_store(native);
    if (file == "<folder>")
        QVERIFY(QDir().mkpath(SETTINGS_FILE()));
    else if (!file.isEmpty())
        write_file(SETTINGS_FILE(), file);

    SettingsManager sm;
    QCOMPARE(dump(sm.all()), expected);

    // Whatever the native store does with it, the backup is still written.
    sm.save();
    // With a folder under the backup's name there is no file to compare. The save above must still
    // return normally.
    if (file != "<folder>")
        QCOMPARE(read_file(SETTINGS_FILE()), SettingsManager::to_json_file_bytes(sm.all()));
}

// A store counts as damaged when a key of the table or the final line break is missing. A usable
// backup then wins for the keys it has; the store supplies the others, and the defaults fill what
// neither has.
void TestSettingsManager::damaged_native_file_yields_to_a_good_backup_data() {
    QTest::addColumn<QByteArray>("native");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QByteArray>("expected");

    // The backup holds values of its own, so the result shows which place spoke for each key.
    Map backup_map = DEFAULT_SETTINGS;
    backup_map["mode"] = "analog";
    backup_map["scale"] = 1.5;
    backup_map["window_x"] = 40;
    const QByteArray backup = SettingsManager::to_json_file_bytes(backup_map);
    const QByteArray from_backup = dump(backup_map);

    // This file still ends in a line break and parses without trouble, so the lost key is the one
    // sign that something is missing.
    QByteArray last_line_lost = kFullNativeFile;
    last_line_lost.replace("flash_intensity=0.5\n", "");
    Map native_without_last = kFullNativeMap;
    // Neither the store nor a backup gives this key in the rows that use the map, so the default
    // 1.0 is expected instead of 0.5.
    native_without_last["flash_intensity"] = 1.0;

    QTest::newRow("empty file") << QByteArray() << backup << from_backup;
    // Cut two bytes short, the last entry would still read as a number: 0 instead of 0.5.
    QTest::newRow("cut inside the last line")
        << kFullNativeFile.left(kFullNativeFile.size() - 2) << backup << from_backup;
    QTest::newRow("cut at a line break, a key lost") << last_line_lost << backup << from_backup;
    // The five bytes left are "[Gene", so there is not even a section to read keys from.
    QTest::newRow("cut inside the section header")
        << kFullNativeFile.left(5) << backup << from_backup;
    // The file is well formed, but keys are missing, so the backup wins even for the key that is
    // there: mode becomes analog, not digital.
    QTest::newRow("one key, as a hand edit leaves it")
        << QByteArray("[General]\nmode=digital\n") << backup << from_backup;
    // Each value is intact here. The missing line break alone decides, because a cut value can
    // look like a complete shorter one.
    QTest::newRow("every key, no final line break")
        << kFullNativeFile.left(kFullNativeFile.size() - 1) << backup << from_backup;

    // Order of precedence in one map: flash_style and mode come from the backup and stand first,
    // flash_intensity is the default, and the rest comes from the store.
    Map merged = {{"flash_style", "from_backup"}, {"mode", "digital"}};
    for (const auto& [key, value] : native_without_last.items()) {
        if (!merged.contains(key))
            merged[key] = value;
    }
    QTest::newRow("backup lacks keys: the store keeps those")
        << last_line_lost << QByteArray(R"({"flash_style": "from_backup", "mode": "digital"})")
        << dump(merged);

    // A backup that cannot be used must not cost anything: the store's remaining keys are still
    // taken.
    QTest::newRow("backup not an object: the store keeps what it has")
        << last_line_lost << QByteArray("[1, 2]") << dump(native_without_last);
    QTest::newRow("backup not JSON")
        << last_line_lost << QByteArray(R"({"mode": )") << dump(native_without_last);
    QTest::newRow("no backup") << last_line_lost << QByteArray() << dump(native_without_last);
    // Both files are good and differ, which shows that a whole store is preferred to the backup.
    QTest::newRow("sound file: the backup is not read")
        << kFullNativeFile << backup << dump(kFullNativeMap);
}

void TestSettingsManager::damaged_native_file_yields_to_a_good_backup() {
    QFETCH(QByteArray, native);
    QFETCH(QByteArray, backup);
    QFETCH(QByteArray, expected);

    write_file(native_store_file(), native);
    // Empty bytes in the backup column mean that no backup file is made, unlike in the native
    // column, where they make an empty file.
    if (!backup.isEmpty())
        write_file(SETTINGS_FILE(), backup);

    SettingsManager sm;
    QCOMPARE(dump(sm.all()), expected);

    // The next save makes both places whole again; the store keeps its keys in table order.
    sm.save();
    write_file(native_store_file(), read_file(native_store_file()));
    // Order is left out because the two managers may differ in it: in the merged row sm holds
    // flash_style first, while a reload from the store follows the table.
    QCOMPARE(sorted_dump(SettingsManager().all()), sorted_dump(sm.all()));
}

void TestSettingsManager::files_the_store_writes_never_count_as_damaged() {
    // Values whose spelling in the native file holds line breaks, separators, brackets, lists,
    // maps, long text, and a key outside the table that sorts after every table key.
    Map odd = kFullNativeMap;
    odd["mode"] = "line\nbreak\r\n";
    // Written without quoting, these characters could be taken for a new entry, a comment, a list
    // or a section header.
    odd["digital_theme"] = "a=b; c, [General] #x";
    // Makes one very long line, so a loader must not take length alone as a sign of damage.
    odd["analog_theme"] = std::string(6000, 'w');
    odd["flash_color"] = "";
    odd["flash_style"] = {1, "two", nullptr};
    odd["auto_switch_mode"] = {{"k", "v"}};
    odd["zzz_after_everything"] = "  padded  ";
    {
        SettingsManager sm;
        sm.update(odd);
    }
    const QByteArray written = read_file(native_store_file());
    // The loader takes the final line break as the mark of a complete file, so the store's own
    // output has to end in one whatever its last value holds.
    QVERIFY(written.endsWith('\n'));

    // A backup that differs everywhere: were the file taken for damaged, it would win.
    write_file(SETTINGS_FILE(), SettingsManager::to_json_file_bytes(DEFAULT_SETTINGS));
    write_file(native_store_file(), written);
    const SettingsManager reloaded;
    // The backup has 100 here, the default, so -250 can have come from the native file alone.
    QCOMPARE(dump(reloaded.held(settings::window_x)), QByteArray("-250"));
    QCOMPARE(dump(reloaded.held(settings::mode)), dump(odd["mode"]));
    QCOMPARE(dump(reloaded.held(settings::analog_theme)), dump(odd["analog_theme"]));
    QCOMPARE(dump(reloaded.held(settings::flash_intensity)), QByteArray("0.5"));
}

void TestSettingsManager::nesting_beyond_any_the_program_writes_is_refused() {
    // Copying, writing out and freeing a value recurse once per level: a hand-made file this
    // deep would exhaust the stack at start-up, and at every start after it.
    const auto nested_json = [](int depth) {
        return "{\"scale\": 2, \"mode\": " + QByteArray(depth, '[') + QByteArray(depth, ']') + "}";
    };
    // A folder in place of the store makes the backup the source under test.
    put_native_store(NativeState::Folder);
    write_file(SETTINGS_FILE(), nested_json(100000));
    // The whole file is refused and not just its deep member: scale stays at the default although
    // the file gives 2.
    QCOMPARE(dump(SettingsManager().all()), dump(DEFAULT_SETTINGS));

    // Sixty levels are still accepted, so the limit does not touch moderately nested values.
    write_file(SETTINGS_FILE(), nested_json(60));
    const SettingsManager shallow;
    QCOMPARE(dump(shallow.held(settings::scale)), QByteArray("2"));
    QCOMPARE(dump(shallow.held(settings::mode)), QByteArray(60, '[') + QByteArray(60, ']'));

    // Qt decodes a stored list of lists one call per level: 40000 levels are some 700 KB of
    // text, enough to run out of stack inside Qt. Such a store cannot be read; the backup
    // speaks, and the next save replaces the file.
    init();
    QByteArray deep_list = "@Variant(";
    // Each pass adds 17 characters, so 40000 passes make the 680000 characters that the size named
    // above rounds.
    for (int level = 0; level < 40000; ++level)
        deep_list += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    deep_list += "\\0\\0\\0\\t\\0\\0\\0\\0)";
    write_file(native_store_file(), "[General]\nmode=" + deep_list + "\n" +
                                        kFullNativeFile.mid(QByteArray("[General]\n").size()));
    write_file(SETTINGS_FILE(), R"({"scale": 1.5})");
    SettingsManager sm;
    // 1.5 is the backup's value. The store's readable entries say 2, so the file was passed over
    // as a whole.
    QCOMPARE(dump(sm.held(settings::scale)), QByteArray("1.5"));
    // The backup has no mode, so the default is used and not the analog that stands further down
    // in the refused file.
    QCOMPARE(dump(sm.held(settings::mode)), QByteArray("\"digital\""));
    sm.set_held(settings::mode, "analog");
    // The save has to replace the refused file. Merging into it would keep the deep value and its
    // hundreds of kilobytes.
    QVERIFY(read_file(native_store_file()).size() < 4096);
    QCOMPARE(native_value(QStringLiteral("mode")).toString(), QStringLiteral("analog"));

    // A short file nested past the limit costs only that key.
    init();
    QVariant list = QVariantList{};
    // Each pass wraps the former value as the single element of a new list, so 100 passes around
    // the empty list give 101 nested lists.
    for (int level = 0; level < 100; ++level)
        list = QVariantList{list};
    write_file(
        native_store_file(),
        QByteArray(kFullNativeFile).replace("mode=analog\n", "mode=" + variant_entry(list) + "\n"));
    Map expected = kFullNativeMap;
    // Unlike the case before, this file can be read, so just mode falls back to its default and
    // the other keys keep their native values.
    expected["mode"] = "digital";
    QCOMPARE(dump(SettingsManager().all()), dump(expected));
}

void TestSettingsManager::json_file_layout_data() {
    QTest::addColumn<Map>("settings");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("defaults") << DEFAULT_SETTINGS << kDefaultFile;

    const Map every_kind = {
        {"accent", "café 😀"},
        {"controls", "a\nb\rc\td\be\ff\x01g\x1fh"},
        {"quoted", "say \"hi\" \\ back/slash"},
        {"broken", "ok\xff"},
        {"integer", 42},
        {"negative", -7},
        {"sum", 0.1 + 0.2},
        {"big", 1e20},
        {"scale", 0.8},
        {"duration", 1.15},
        {"whole", 2.0},
        {"negative_zero", -0.0},
        {"nothing", nullptr},
        {"flag", true},
        {"list", {1, "two", Map::array(), Map::object()}},
        {"nested", {{"inner", {true, false}}, {"deep", {{"x", 1.0}}}}},
    };
    QTest::newRow("every kind") << every_kind << QByteArray(R"({
  "accent": "caf\u00e9 \ud83d\ude00",
  "controls": "a\nb\rc\td\be\ff\u0001g\u001fh",
  "quoted": "say \"hi\" \\ back/slash",
  "broken": "ok\ufffd",
  "integer": 42,
  "negative": -7,
  "sum": 0.30000000000000004,
  "big": 1e+20,
  "scale": 0.8,
  "duration": 1.15,
  "whole": 2.0,
  "negative_zero": -0.0,
  "nothing": null,
  "flag": true,
  "list": [
    1,
    "two",
    [],
    {}
  ],
  "nested": {
    "inner": [
      true,
      false
    ],
    "deep": {
      "x": 1.0
    }
  }
})");
}

void TestSettingsManager::json_file_layout() {
    QFETCH(Map, settings);
    QFETCH(QByteArray, expected);

    QCOMPARE(SettingsManager::to_json_file_bytes(settings), expected);
}

// Takes nested values through a load and a save. The values must survive exactly, while the layout
// is normalised: the accented letter arrives as an escape and the emoji as raw UTF-8, and both
// leave as escapes.
void TestSettingsManager::values_taken_from_the_file_are_written_back_exactly() {
    // Without an answer from the native store the manager has to take its values from the backup.
    put_native_store(NativeState::Folder);
    write_file(SETTINGS_FILE(), "{\"mode\": \"caf\\u00e9\", \"analog_theme\": {\"rings\": [1, 2.5, "
                                "{\"deep\": null}], \"empty_list\": [], \"empty_object\": {}, "
                                "\"label\": \"\xf0\x9f\x98\x80\"}, \"digital_theme\": [\"a\", "
                                "[\"b\", true]], \"scale\": 0.30000000000000004}");

    SettingsManager sm;
    sm.save();
    // The four members from the file keep their places at the front, and the defaults for the
    // missing keys follow in table order.
    QCOMPARE(read_file(SETTINGS_FILE()), with_later_rows_json(R"({
  "mode": "caf\u00e9",
  "analog_theme": {
    "rings": [
      1,
      2.5,
      {
        "deep": null
      }
    ],
    "empty_list": [],
    "empty_object": {},
    "label": "\ud83d\ude00"
  },
  "digital_theme": [
    "a",
    [
      "b",
      true
    ]
  ],
  "scale": 0.30000000000000004,
  "show_seconds": true,
  "use_24h_format": false,
  "show_date": true,
  "show_day_of_week": true,
  "always_on_top": true,
  "smooth_second_hand": true,
  "opacity": 1.0,
  "locked_position": false,
  "window_x": 100,
  "window_y": 100,
  "sound_hourly_chime": false,
  "auto_switch_hourly": false,
  "auto_switch_mode": "toggle_mode",
  "interval_flash_enabled": true,
  "interval_flash_mode": "hourly_and_half",
  "flash_style": "aurora_sweep",
  "flash_duration": 1.5,
  "flash_color": "quorvane_glow",
  "flash_intensity": 1.0
})"));
}

void TestSettingsManager::failed_write_leaves_the_old_file() {
    SettingsManager sm;
    // Puts a good file in place first, since the test is about what remains of it.
    sm.save();
    QCOMPARE(read_file(SETTINGS_FILE()), kDefaultFile);

    {
        // Room for the old file, not for the new one.
        const FileSizeCap cap(static_cast<rlim_t>(kDefaultFile.size() + 64));
        // Without the cap the write below would succeed and the test would check nothing.
        QVERIFY(cap.applied());
        // The new text alone is 4096 bytes, well past the 64 bytes of room. The call must return
        // normally although the backup cannot be written.
        sm.set_held(settings::digital_theme, std::string(4096, 'x'));
    }
    QCOMPARE(read_file(SETTINGS_FILE()), kDefaultFile);
    // The cut-short temporary copy has to be gone as well; the listing includes hidden files, so
    // it would show up here.
    QCOMPARE(folder_entries(APP_DATA_DIR()), QStringList{QStringLiteral("settings.json")});

    // The failure leaves no lasting state behind: once the cap is lifted, the same manager saves
    // again.
    sm.save();
    QCOMPARE(read_file(SETTINGS_FILE()), SettingsManager::to_json_file_bytes(sm.all()));
}

void TestSettingsManager::store_without_keys_gives_way_to_the_backup_data() {
    QTest::addColumn<QByteArray>("native");
    QTest::newRow("no file") << QByteArray("<none>");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("only a section") << QByteArray("[General]\n");
    QTest::newRow("only foreign keys") << QByteArray("[General]\nsomething_else=1\n");
    // The name mode is right, but under another section it is a different key and must not be
    // taken for the setting.
    QTest::newRow("keys in another group") << QByteArray("[Other]\nmode=analog\n");
}

// With the backup holding settings, a store that yields none of the keys is no first start:
// the backup is loaded and the store written back from it at once.
void TestSettingsManager::store_without_keys_gives_way_to_the_backup() {
    QFETCH(QByteArray, native);
    if (native != "<none>")
        write_file(native_store_file(), native);
    write_file(SETTINGS_FILE(), SettingsManager::to_json_file_bytes(kFullNativeMap));

    // The object is const and nobody calls save(), so what the native store holds below was
    // written during construction.
    const SettingsManager sm;
    QCOMPARE(dump(sm.all()), dump(kFullNativeMap));
    QCOMPARE(native_value(QStringLiteral("mode")).toString(), QStringLiteral("analog"));
    QCOMPARE(native_value(QStringLiteral("window_x")).toInt(), -250);
    // Restoring the store must leave the backup as it was, byte for byte.
    QCOMPARE(read_file(SETTINGS_FILE()), SettingsManager::to_json_file_bytes(kFullNativeMap));
}

// Apart from its size this store is complete and well formed, so the size alone is the reason for
// not loading it.
void TestSettingsManager::oversized_store_is_kept_aside() {
    const QByteArray huge = kFullNativeFile + "foreign=" + QByteArray(1024 * 1024, 'x') + "\n";
    write_file(native_store_file(), huge);
    write_file(SETTINGS_FILE(), R"({"mode": "analog", "scale": 1.5})");

    const SettingsManager sm;
    // The store says 2 and the backup 1.5, so this value shows which one was read. The mode below
    // is analog in both and cannot tell them apart.
    QCOMPARE(dump(sm.held(settings::scale)), QByteArray("1.5"));
    QCOMPARE(dump(sm.held(settings::mode)), QByteArray("\"analog\""));
    // The set-aside file keeps its content to the last byte, so nothing the user had in it is
    // lost.
    QCOMPARE(read_file(native_store_file() + QStringLiteral(".too-large")), huge);
    // The store was written afresh from the backup, without the foreign value.
    QVERIFY(read_file(native_store_file()).size() < 4096);
    QCOMPARE(native_value(QStringLiteral("scale")).toDouble(), 1.5);
}

// Stores of a few hundred bytes whose entries declare billions of list elements, directly or
// through nested lists: Qt reserves room for all of them before reading one. The kept fuzz
// inputs begin with the fuzzer's byte of choices.
void TestSettingsManager::variant_asking_for_gigabytes_sets_the_store_aside_data() {
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<bool>("backup");
    const QByteArray bomb =
        kFullNativeFile + R"(foreign=@Variant(\0\0\0\t\xff\xff\xff\xf0))" + "\n";
    QTest::newRow("four billion, with a backup") << bomb << true;
    QTest::newRow("four billion, alone") << bomb << false;
    const auto kept = [](const char* name) {
        return read_file(QStringLiteral(VELVIX_FUZZ_REGRESSIONS "/store_load/") +
                         QLatin1String(name))
            .mid(1);
    };
    QTest::newRow("nested lists") << kept("nested-variant-lists-ask-for-4.8-gb") << false;
    QTest::newRow("escaped count") << kept("escaped-variant-reaches-2-gb") << true;
}

void TestSettingsManager::variant_asking_for_gigabytes_sets_the_store_aside() {
    QFETCH(QByteArray, store);
    QFETCH(bool, backup);
    // Keeps the sizes small on purpose: the refusal must come from what an entry asks for and not
    // from the size limit of the test before.
    QVERIFY(!store.isEmpty() && store.size() < 2048);
    write_file(native_store_file(), store);
    if (backup)
        write_file(SETTINGS_FILE(), R"({"mode": "analog", "scale": 1.5})");

    SettingsManager sm;
    // Without a backup the defaults are used, 1.0, even where the store has a readable scale=2:
    // the file is set aside as a whole.
    QCOMPARE(dump(sm.held(settings::scale)), backup ? QByteArray("1.5") : QByteArray("1.0"));
    // The ending differs from the one for oversized files, and the content is again kept
    // unchanged.
    QCOMPARE(read_file(native_store_file() + QStringLiteral(".damaged")), store);
    // Setting the file aside must leave the store usable: this save goes through, and the entry
    // that caused the trouble does not come back.
    sm.set_held(settings::scale, 1.75);
    QCOMPARE(native_value(QStringLiteral("scale")).toDouble(), 1.75);
    QVERIFY(!read_file(native_store_file()).contains("@Variant"));
}

void TestSettingsManager::stale_temporary_copies_are_removed_at_start() {
    QVERIFY(QDir().mkpath(native_store_dir()));
    // A minute of age is enough to count as abandoned; the fresh copy further down has the same
    // form of name but the current time.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-60);
    // The time is set after the content, because writing would move the stamp to the present
    // again.
    const auto leave = [&](const QString& path, const QDateTime& when) {
        write_file(path, "left by a killed save");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    const QString native_dir = native_store_dir() + QLatin1Char('/');
    const QString data_dir = APP_DATA_DIR() + QLatin1Char('/');
    // The names to be removed consist of a fixed beginning and six letters or digits. In the list
    // of kept files the ending "short" has five characters, and the notes file has the ending
    // right but belongs to another name.
    const QStringList stale = {data_dir + QStringLiteral(".settings.json.velvix-partial-Zz0000"),
                               data_dir + QStringLiteral(".settings.json.velvix-partial-aB3dE9")};
    // Not of our naming, or still being written by someone: kept. The user's own copies are
    // named as they like, Qt's fallback copies of the native store look just like them, and
    // the store's own set-aside files are kept for the user to look at.
    const QStringList kept = {native_dir + QStringLiteral("Velvix.conf.lock"),
                              native_dir + QStringLiteral("Velvix.conf.too-large"),
                              native_dir + QStringLiteral("Velvix.conf.abc"),
                              native_dir + QStringLiteral("Velvix.conf.backup"),
                              native_dir + QStringLiteral("Velvix.conf.2024ok"),
                              native_dir + QStringLiteral("Velvix.conf.aB3dE9"),
                              data_dir + QStringLiteral("settings.json.orig12"),
                              data_dir + QStringLiteral("settings.json.Zz0000"),
                              data_dir + QStringLiteral("settings.json.bak123x"),
                              data_dir + QStringLiteral(".settings.json.velvix-partial-short"),
                              data_dir + QStringLiteral(".notes.json.velvix-partial-aB3dE9")};
    for (const QString& path : stale + kept)
        leave(path, old);
    // The name qualifies for removal, so nothing but its age keeps it: it could belong to a save
    // still running in another process.
    const QString fresh = data_dir + QStringLiteral(".settings.json.velvix-partial-Fresh1");
    leave(fresh, QDateTime::currentDateTime());

    // The clean-up happens during construction; no save is needed for it.
    const SettingsManager sm;
    for (const QString& path : stale)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    for (const QString& path : kept + QStringList{fresh})
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
}

// A process stopped while it holds the store's lock: the first save gives up on the store after
// a second, later ones do not wait at all, and the backup is written throughout.
void TestSettingsManager::held_lock_delays_saves_a_second_at_most() {
    SettingsManager sm;
    sm.save();
    // QSettings guards its file with a lock of this name next to it, so holding it makes the store
    // look busy to the manager.
    QLockFile held(native_store_file() + QStringLiteral(".lock"));
    QVERIFY(held.tryLock(0));

    QElapsedTimer first;
    first.start();
    sm.set_held(settings::scale, 1.25);
    // The upper bound leaves two seconds of slack for a slow machine. The lower one shows that the
    // save did wait for the lock and did not give up at once.
    QVERIFY2(first.elapsed() < 3000, qPrintable(QString::number(first.elapsed())));
    QVERIFY2(first.elapsed() >= 900, qPrintable(QString::number(first.elapsed())));
    // The backup does not depend on the lock, so the new value is there although the store was
    // given up.
    QCOMPARE(read_settings_file().value("scale", 0.0), 1.25);

    QElapsedTimer second;
    second.start();
    sm.set_held(settings::scale, 1.5);
    // Less than the lower bound of the first save: the manager remembers that the lock was held
    // and does not wait for it again.
    QVERIFY2(second.elapsed() < 900, qPrintable(QString::number(second.elapsed())));
    QCOMPARE(read_settings_file().value("scale", 0.0), 1.5);

    held.unlock();
    // Skipping the wait is not the same as giving up the store for good: once the lock is free,
    // the next save reaches it.
    sm.set_held(settings::scale, 1.75);
    QCOMPARE(native_value(QStringLiteral("scale")).toDouble(), 1.75);
}

// Both folders vanish beneath a running manager, so a save cannot count on folders that existed at
// start-up and has to create them again.
void TestSettingsManager::native_folder_removed_while_running_comes_back() {
    SettingsManager sm;
    sm.save();
    remove_path(native_store_dir());
    remove_path(APP_DATA_DIR());
    sm.set_held(settings::mode, "analog");
    QCOMPARE(native_value(QStringLiteral("mode")).toString(), QStringLiteral("analog"));
    COMPARE_JSON(read_settings_file().value("mode", ""), "analog");
}

void TestSettingsManager::save_recreates_a_removed_data_folder_data() {
    QTest::addColumn<bool>("file_in_the_way");
    QTest::newRow("folder missing") << false;
    QTest::newRow("file in the way") << true;
}

// In the second row a plain file bears the folder's name, so the backup has nowhere to go. The
// change must still be held in memory and reach the native store.
void TestSettingsManager::save_recreates_a_removed_data_folder() {
    QFETCH(bool, file_in_the_way);

    SettingsManager sm;
    remove_path(APP_DATA_DIR());
    if (file_in_the_way)
        write_file(APP_DATA_DIR(), "not a folder");

    sm.set_held(settings::mode, "analog");
    QCOMPARE(QFileInfo(APP_DATA_DIR()).isFile(), file_in_the_way);
    QCOMPARE(QFileInfo(APP_DATA_DIR()).isDir(), !file_in_the_way);
    // The obstacle may be a file of the user's, so it is neither removed nor overwritten.
    if (file_in_the_way)
        QCOMPARE(read_file(APP_DATA_DIR()), QByteArray("not a folder"));
    else
        COMPARE_JSON(read_settings_file(), sm.all());
    QCOMPARE(native_value(QStringLiteral("mode")).toString(), QStringLiteral("analog"));
    QCOMPARE(dump(sm.held(settings::mode)), QByteArray("\"analog\""));
}

void TestSettingsManager::held_values_keep_their_kind() {
    SettingsManager sm;
    QCOMPARE(dump(sm.held(settings::window_x)), QByteArray("100"));
    QCOMPARE(dump(sm.held(settings::digital_theme)), QByteArray("\"neon_cyber\""));
    // set_held() takes a value of whatever kind and holds it unconverted; the fitting to the row
    // happens in the typed reads below.
    sm.set_held(settings::mode, nullptr);
    sm.set_held(settings::window_x, "left");
    QCOMPARE(dump(sm.held(settings::mode)), QByteArray("null"));
    QCOMPARE(dump(sm.held(settings::window_x)), QByteArray("\"left\""));
    // The typed reads of the same values: no text, and the row's default.
    QVERIFY(sm.get(settings::mode).isNull());
    QCOMPARE(sm.get(settings::window_x), 100);
    // The backup receives the held text, not the 100 that the typed read returns for it.
    QCOMPARE(dump(read_settings_file()["window_x"]), QByteArray("\"left\""));
}

void TestSettingsManager::set_appends_new_keys_and_saves_both_places() {
    SettingsManager sm;
    // update() accepts a key outside the table, whereas such a key found in the backup is dropped
    // on loading.
    sm.update(Map{{"custom_key", "value"}});
    sm.set_held(settings::scale, 1.5);

    QStringList keys = keys_of(DEFAULT_SETTINGS);
    keys << QStringLiteral("custom_key");
    QCOMPARE(keys_of(sm.all()), keys);

    // The expected text is built from the default file: scale changes where it stands, then the
    // closing line break and brace are cut off and the new member is added as the last one.
    QByteArray expected = kDefaultFile;
    expected.replace("\"scale\": 1.0,", "\"scale\": 1.5,");
    expected.chop(2);
    expected += ",\n  \"custom_key\": \"value\"\n}";
    QCOMPARE(read_file(SETTINGS_FILE()), expected);
    QCOMPARE(native_value(QStringLiteral("custom_key")).toString(), QStringLiteral("value"));
    QCOMPARE(native_value(QStringLiteral("scale")).toDouble(), 1.5);
}

void TestSettingsManager::update_merges_in_order_and_saves_once() {
    SettingsManager sm;
    // Creates both folders and files, without which there would be nothing to watch.
    sm.save();
    ReplacementWatch json_writes(APP_DATA_DIR(), "settings.json");
    ReplacementWatch native_writes(native_store_dir(), "Velvix.conf");
    QVERIFY(json_writes.valid());
    QVERIFY(native_writes.valid());

    // The settings dialog's 20 keys, handed over in an order of their own, and one new key.
    Map changes = Map::object();
    changes["extra"] = "appended";
    const QStringList not_from_dialog = {QStringLiteral("window_x"), QStringLiteral("window_y"),
                                         QStringLiteral("sound_hourly_chime")};
    // The underlying container is used because it can be walked backwards, which hands the keys
    // over in the reverse of table order.
    const auto& members = kFullNativeMap.get_ref<const Map::object_t&>();
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (!not_from_dialog.contains(QString::fromStdString(it->first)))
            changes[it->first] = it->second;
    }
    // The whole table, less the three keys the dialog does not have, plus the extra one. A row
    // added to the table without a value in kFullNativeMap shows up here.
    QCOMPARE(changes.size(), SETTING_COUNT - std::size_t(not_from_dialog.size()) + 1);

    sm.update(changes);
    QCOMPARE(json_writes.count(), 1);
    QCOMPARE(native_writes.count(), 1);

    // The order of the changes must not show in the result. Known keys keep their places in the
    // table although they came in reverse, and extra ends up last although it was handed over
    // first.
    Map expected = kFullNativeMap;
    for (const QString& key : not_from_dialog)
        expected[key.toStdString()] = DEFAULT_SETTINGS[key.toStdString()];
    expected["extra"] = "appended";
    QCOMPARE(dump(sm.all()), dump(expected));
    QCOMPARE(read_file(SETTINGS_FILE()), SettingsManager::to_json_file_bytes(expected));

    // The watch sees every save: two single changes are two more replacements of each file.
    sm.set_held(settings::mode, "digital");
    sm.set_held(settings::scale, 1.0);
    // The count goes on from the 1 above, so 3 means two further replacements.
    QCOMPARE(json_writes.count(), 3);
    QCOMPARE(native_writes.count(), 3);
}

// The held column is JSON text for parse_held(). Held values that are no finite number give the
// row's default, and finite numbers are moved into the row's range.
void TestSettingsManager::real_reads_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<double>("expected");

    QTest::newRow("real") << QByteArray("opacity") << QByteArray("0.5") << 0.5;
    QTest::newRow("integer") << QByteArray("scale") << QByteArray("2") << 2.0;
    QTest::newRow("text") << QByteArray("scale") << QByteArray("\"abc\"") << 1.0;
    // A typed read does not parse text, unlike loading from the native store, where the text 1.25
    // becomes a number.
    QTest::newRow("numeric text") << QByteArray("scale") << QByteArray("\"1.5\"") << 1.0;
    QTest::newRow("null") << QByteArray("flash_duration") << QByteArray("null") << 1.5;
    QTest::newRow("boolean") << QByteArray("scale") << QByteArray("true") << 1.0;
    QTest::newRow("list") << QByteArray("scale") << QByteArray("[2]") << 1.0;
    // Infinity is not treated as a very large number: it gives the default 1.0 and not the upper
    // end 2.0 that the 5 below is moved to.
    QTest::newRow("infinite") << QByteArray("scale") << QByteArray("inf") << 1.0;
    QTest::newRow("not a number") << QByteArray("scale") << QByteArray("nan") << 1.0;
    // Numbers are kept to their rows' ranges.
    QTest::newRow("scale above") << QByteArray("scale") << QByteArray("5") << 2.0;
    QTest::newRow("scale below") << QByteArray("scale") << QByteArray("0.1") << 0.8;
    QTest::newRow("opacity below") << QByteArray("opacity") << QByteArray("0") << 0.3;
    QTest::newRow("opacity above") << QByteArray("opacity") << QByteArray("7") << 1.0;
    QTest::newRow("intensity above") << QByteArray("flash_intensity") << QByteArray("1.5") << 1.0;
    QTest::newRow("intensity below") << QByteArray("flash_intensity") << QByteArray("-1") << 0.0;
    QTest::newRow("duration below") << QByteArray("flash_duration") << QByteArray("0") << 0.1;
    // Nothing cuts a duration of 60, so the row has no upper end below that.
    QTest::newRow("long duration") << QByteArray("flash_duration") << QByteArray("60") << 60.0;
}

void TestSettingsManager::real_reads() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, held);
    QFETCH(double, expected);

    const Key<double> setting = setting_named_as<double>(key.toStdString()).value();
    SettingsManager sm;
    // set_held() stores the number as it is, so the range seen in the result is applied by get().
    if (!held.isEmpty())
        sm.set_held(setting, parse_held(held));
    QCOMPARE(sm.get(setting), expected);
}

void TestSettingsManager::int_reads_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<int>("expected");

    QTest::newRow("integer") << QByteArray("window_x") << QByteArray("-250") << -250;
    QTest::newRow("real truncates") << QByteArray("window_x") << QByteArray("12.9") << 12;
    QTest::newRow("negative real truncates toward zero")
        << QByteArray("window_x") << QByteArray("-12.9") << -12;
    // Positions are kept to where a window's edges still fit the int range.
    constexpr int limit = WINDOW_COORDINATE_LIMIT;
    // A number past the limit gives the limit itself and not the default, so a window far outside
    // stays on its side.
    QTest::newRow("beyond the limit") << QByteArray("window_x") << QByteArray("16777216") << limit;
    // 1e20 fits neither int nor a 64-bit integer, and converting such a real directly is undefined
    // in C++. The range has to be applied while the value is still a real.
    QTest::newRow("large real") << QByteArray("window_x") << QByteArray("1e20") << limit;
    QTest::newRow("large negative real") << QByteArray("window_x") << QByteArray("-1e20") << -limit;
    // Above 2147483647, the largest 32-bit int, so narrowing before the range check would give an
    // unrelated number.
    QTest::newRow("large integer") << QByteArray("window_y") << QByteArray("3000000000") << limit;
    QTest::newRow("large negative integer")
        << QByteArray("window_y") << QByteArray("-3000000000") << -limit;
    // The largest unsigned 64-bit number. Read as signed it would be -1, which lies within the
    // range and would pass unnoticed.
    QTest::newRow("largest unsigned")
        << QByteArray("window_y") << QByteArray("18446744073709551615") << limit;
    QTest::newRow("infinite") << QByteArray("window_x") << QByteArray("inf") << 100;
    QTest::newRow("not a number") << QByteArray("window_x") << QByteArray("nan") << 100;
    // The text 120 gives the default here, although the same text in the native file is parsed to
    // 120 when loading.
    QTest::newRow("text") << QByteArray("window_x") << QByteArray("\"120\"") << 100;
    QTest::newRow("null") << QByteArray("window_y") << QByteArray("null") << 100;
}

void TestSettingsManager::int_reads() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, held);
    QFETCH(int, expected);

    const Key<int> setting = setting_named_as<int>(key.toStdString()).value();
    SettingsManager sm;
    if (!held.isEmpty())
        sm.set_held(setting, parse_held(held));
    QCOMPARE(sm.get(setting), expected);
}

void TestSettingsManager::bool_reads_data() {
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("held");
    QTest::addColumn<bool>("expected");

    QTest::newRow("boolean") << QByteArray("show_seconds") << QByteArray("false") << false;
    // Text follows the same rule as on loading: true, yes and 1 give true whatever the letter
    // case, and other text gives false.
    QTest::newRow("text TRUE") << QByteArray("use_24h_format") << QByteArray("\"TRUE\"") << true;
    QTest::newRow("text yes") << QByteArray("use_24h_format") << QByteArray("\"yes\"") << true;
    QTest::newRow("text 1") << QByteArray("use_24h_format") << QByteArray("\"1\"") << true;
    QTest::newRow("text on") << QByteArray("show_seconds") << QByteArray("\"on\"") << false;
    QTest::newRow("empty text") << QByteArray("show_seconds") << QByteArray("\"\"") << false;
    QTest::newRow("integer 0") << QByteArray("show_seconds") << QByteArray("0") << false;
    QTest::newRow("integer 2") << QByteArray("use_24h_format") << QByteArray("2") << true;
    QTest::newRow("real 0") << QByteArray("show_seconds") << QByteArray("0.0") << false;
    QTest::newRow("real") << QByteArray("use_24h_format") << QByteArray("-0.5") << true;
    // Null reads as false and not as the default, which is true for this key. In this the boolean
    // read differs from the real and integer reads.
    QTest::newRow("null") << QByteArray("show_seconds") << QByteArray("null") << false;
    QTest::newRow("empty list") << QByteArray("show_seconds") << QByteArray("[]") << false;
    // What counts is whether the list has elements, not what they are: [0] is true although 0
    // alone is false.
    QTest::newRow("list") << QByteArray("use_24h_format") << QByteArray("[0]") << true;
    QTest::newRow("empty object") << QByteArray("show_seconds") << QByteArray("{}") << false;
    QTest::newRow("object") << QByteArray("use_24h_format") << QByteArray(R"({"a":0})") << true;
}

void TestSettingsManager::bool_reads() {
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, held);
    QFETCH(bool, expected);

    const Key<bool> setting = setting_named_as<bool>(key.toStdString()).value();
    SettingsManager sm;
    // The raw value goes in through set_held(), since set() takes a bool and could not bring in
    // the other kinds.
    if (!held.isEmpty())
        sm.set_held(setting, parse_held(held));
    QCOMPARE(sm.get(setting), expected);
}

void TestSettingsManager::typed_writes_keep_to_the_rows() {
    SettingsManager sm;
    // set() brings the value into the row's range before holding it, so the file gets 2.0. With
    // set_held() the 5.0 would be held as given.
    sm.set(settings::scale, 5.0);
    sm.set(settings::opacity, 0.5);
    // One step past the lower end, which must come back as exactly the negative limit.
    sm.set(settings::window_x, -1 - WINDOW_COORDINATE_LIMIT);
    sm.set(settings::show_seconds, false);
    sm.set(settings::flash_style, QString::fromUtf8("caf\xc3\xa9"));
    const Map file = read_settings_file();
    QCOMPARE(dump(file["scale"]), QByteArray("2.0"));
    QCOMPARE(dump(file["opacity"]), QByteArray("0.5"));
    QCOMPARE(dump(file["window_x"]), QByteArray::number(-WINDOW_COORDINATE_LIMIT));
    QCOMPARE(dump(file["show_seconds"]), QByteArray("false"));
    QCOMPARE(dump(file["flash_style"]), QByteArray("\"caf\xc3\xa9\""));

    // The held number as written, for the views that mark what the user chose.
    sm.set_held(settings::opacity, 7);
    QCOMPARE(sm.get(settings::opacity), 1.0);
    QCOMPARE(sm.stored(settings::opacity), 7.0);
    sm.set_held(settings::opacity, "dim");
    // Text holds no number that stored() could return, so it falls back to the row's default.
    QCOMPARE(sm.stored(settings::opacity), 1.0);
}

void TestSettingsManager::a_batch_saves_once() {
    SettingsManager sm;
    sm.save();
    ReplacementWatch json_writes(APP_DATA_DIR(), "settings.json");
    QVERIFY(json_writes.valid());
    {
        // While a batch is alive, changes are held but not saved; the save comes when the
        // outermost one is destroyed.
        const SettingsManager::Batch outer(sm);
        sm.set(settings::scale, 1.5);
        {
            // The inner batch ends first and must not write, which the count of 0 after its scope
            // confirms.
            const SettingsManager::Batch inner(sm);
            sm.set(settings::mode, QStringLiteral("analog"));
        }
        QCOMPARE(json_writes.count(), 0);
        // Changed after the inner batch has ended, so its presence in the file shows that the
        // outer batch was still holding the save back.
        sm.set(settings::show_date, false);
    }
    QCOMPARE(json_writes.count(), 1);
    const Map file = read_settings_file();
    QCOMPARE(dump(file["scale"]), QByteArray("1.5"));
    QCOMPARE(dump(file["mode"]), QByteArray("\"analog\""));
    QCOMPARE(dump(file["show_date"]), QByteArray("false"));
    {
        // Nothing changed: nothing written.
        const SettingsManager::Batch idle(sm);
    }
    // The count still stands at the one save of the batch before.
    QCOMPARE(json_writes.count(), 1);
}

void TestSettingsManager::text_reads() {
    SettingsManager sm;
    QCOMPARE(sm.get(settings::mode), QStringLiteral("digital"));
    QVERIFY(sm.is(settings::mode, "digital"));
    // The whole text is compared; a mere beginning of it does not match.
    QVERIFY(!sm.is(settings::mode, "digita"));

    sm.set_held(settings::analog_theme, "caf\xc3\xa9");
    QCOMPARE(sm.get(settings::analog_theme), QString::fromUtf8("café"));
    QVERIFY(sm.is(settings::analog_theme, "caf\xc3\xa9"));

    // Values of another kind are no text at all, so they match no key.
    for (const char* held : {"null", "5", "true", R"(["digital"])"}) {
        sm.set_held(settings::mode, Map::parse(held));
        // The result is a null QString and not just an empty one, so a caller can tell "no text"
        // from a text of length 0.
        QVERIFY2(sm.get(settings::mode).isNull(), held);
        QVERIFY2(!sm.is(settings::mode, "digital"), held);
        // A null QString compares equal to an empty one in Qt, so a plain comparison with the
        // result of get() would match here. is() has to look at the kind first.
        QVERIFY2(!sm.is(settings::mode, ""), held);
    }
}

// A core application is enough, since nothing here opens a window. The .moc include below is
// needed because the Q_OBJECT class stands in a source file and not in a header.
VELVIX_TEST_MAIN(TestSettingsManager, QCoreApplication)
#include "tst_settings_manager.moc"
