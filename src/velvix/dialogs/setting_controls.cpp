/*
 * Builds, fills, reads and watches the settings dialog's controls from one constexpr table. The
 * constructor makes one Bound entry per table row, in table order, and keeps the row's index in
 * it, so later passes go back to the table for kind, range and unit and cast the stored widget
 * accordingly. load() carries the store's values into the controls; values() carries them back out
 * as a JSON object, which apply() hands to the store. A check at compile time holds the table
 * against the settings schema, and the typed keys used in load() and values() rely on it.
 */
#include "velvix/dialogs/setting_controls.h"

#include "velvix/alerts/alert_styles.h"
#include "velvix/core/face_kind.h"
#include "velvix/core/option_catalogues.h"
#include "velvix/core/settings_manager.h"
#include "velvix/dialogs/alarm_editor.h"
#include "velvix/dialogs/dialog_styles.h"
#include "velvix/dialogs/mnemonic_text.h"
#include "velvix/themes/analog_themes.h"
#include "velvix/themes/digital_themes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

namespace velvix {

namespace {

// The kind decides which widget the constructor creates, and with it which unchecked cast is valid
// in load() and values(). A new kind needs a branch in each switch over it, in type_edited_by()
// too.
enum class ControlKind : std::uint8_t { Check, Combo, Radios, Slider, Alarms };

// The key is what gets stored and compared; the label is only shown, so it can be reworded without
// touching saved settings.
struct Choice {
    QString key;
    QString label;
};
using Choices = QList<Choice> (*)();

// How a slider's position reads as its setting: tenths of a second or a percentage of a real
// value, or a whole number of percent stored as it is.
enum class SliderUnit : std::uint8_t { TenthsOfSecond, Percent, WholePercent };

// One control of the dialog. A check box shows its setting's label; the captions and group
// titles around the other kinds are the dialog's layout.
struct ControlRow {
    // Also gives the control its caption, through setting_label(), and its name in the JSON that
    // values() builds.
    SettingKey key;
    ControlSection section = ControlSection::Themes;
    // Rows that leave this out are check boxes.
    ControlKind kind = ControlKind::Check;
    // Radio buttons are named by this prefix and their choice's key.
    std::string_view object_name{};
    // A function instead of a list, so that the table can be constexpr while the strings are built
    // when the constructor runs. Combo and radio rows must set it: it is called without a null
    // test.
    Choices choices = nullptr;
    std::string_view value_label_name{};
    // The range is in slider positions, not in the setting's unit: 80 to 200 with Percent stands
    // for 0.8 to 2.0.
    int minimum = 0;
    int maximum = 0;
    // Where a slider stands before loading, and stays for a value that is no number.
    int unset = 0;
    // Picks the factor between position and value, the suffix of the value label, and whether the
    // setting is an integer or a real number.
    SliderUnit unit = SliderUnit::Percent;
    // In a group box of its own, titled with the setting's label.
    bool own_group = false;
    // A style sheet for the check box, or for the group box of its own.
    const char* style = nullptr;
};

// Analog has to stay last: load() falls back to the last radio button for a stored mode that is
// not offered here.
QList<Choice> mode_choices() {
    return {{MODE_DIGITAL, QStringLiteral("🔢 Digital Mode")},
            {MODE_ANALOG, QStringLiteral("⏱️ Analog Clock Mode")}};
}

// The first half of each pair becomes the stored key, the second the text shown, in the order the
// theme list has.
QList<Choice> theme_choices(const QList<ThemeLabel>& themes) {
    QList<Choice> choices;
    for (const ThemeLabel& theme : themes)
        choices.append({theme.first, theme.second});
    return choices;
}

QList<Choice> digital_theme_choices() {
    return theme_choices(get_digital_theme_names());
}

QList<Choice> analog_theme_choices() {
    return theme_choices(get_analog_theme_names());
}

// Keeps the catalogue's own order, so its first entry is the first item of the combo box. label_of
// picks the shown text out of a record, which lets catalogues with different record types share
// this loop.
template <typename Record, typename Label>
QList<Choice> catalogue_choices(const Catalogue<Record>& catalogue, Label label_of) {
    QList<Choice> choices;
    for (const auto& [key, record] : catalogue)
        choices.append({key, label_of(record)});
    return choices;
}

QList<Choice> auto_switch_choices() {
    return catalogue_choices(AUTO_SWITCH_OPTIONS, [](const NamedOption& o) { return o.name; });
}

QList<Choice> date_language_choices() {
    return {{QStringLiteral("english"), QStringLiteral("English")},
            {QStringLiteral("system"), QStringLiteral("The system's language (LC_TIME)")}};
}

// These keys are saved in the settings, so changing one would leave stored values that the combo
// box no longer offers.
QList<Choice> schedule_choices() {
    return {{QStringLiteral("hourly_and_half"),
             QStringLiteral("Top of the Hour & Half-Hour (:00 and :30)")},
            {QStringLiteral("hourly_only"), QStringLiteral("Top of the Hour Only (:00)")}};
}

QList<Choice> alert_style_choices() {
    return catalogue_choices(ALERT_STYLES, [](const AlertStyle& style) { return style.name; });
}

QList<Choice> palette_choices() {
    return catalogue_choices(FLASH_COLOR_PALETTES, [](const FlashPalette& p) { return p.name; });
}

// In the order Apply writes them.
constexpr auto kControlRows = std::to_array<ControlRow>({
    {.key = settings::mode,
     .section = ControlSection::Themes,
     .kind = ControlKind::Radios,
     .object_name = "rb_",
     .choices = mode_choices,
     .own_group = true,
     .style = kGroupStyle},
    {.key = settings::digital_theme,
     .section = ControlSection::Themes,
     .kind = ControlKind::Combo,
     .object_name = "combo_dig_theme",
     .choices = digital_theme_choices,
     .own_group = true},
    {.key = settings::analog_theme,
     .section = ControlSection::Themes,
     .kind = ControlKind::Combo,
     .object_name = "combo_ana_theme",
     .choices = analog_theme_choices,
     .own_group = true},
    {.key = settings::auto_switch_hourly,
     .section = ControlSection::AutoSwitch,
     .object_name = "chk_auto_switch",
     .style = kAccentCheckStyle},
    {.key = settings::auto_switch_mode,
     .section = ControlSection::AutoSwitch,
     .kind = ControlKind::Combo,
     .object_name = "combo_auto_mode",
     .choices = auto_switch_choices},
    {.key = settings::show_seconds, .section = ControlSection::Time, .object_name = "chk_seconds"},
    {.key = settings::smooth_second_hand,
     .section = ControlSection::Time,
     .object_name = "chk_smooth_seconds"},
    {.key = settings::use_24h_format, .section = ControlSection::Time, .object_name = "chk_24h"},
    {.key = settings::show_date, .section = ControlSection::Time, .object_name = "chk_date"},
    {.key = settings::show_day_of_week, .section = ControlSection::Time, .object_name = "chk_day"},
    {.key = settings::date_language,
     .section = ControlSection::Time,
     .kind = ControlKind::Combo,
     .object_name = "combo_date_language",
     .choices = date_language_choices},
    {.key = settings::always_on_top,
     .section = ControlSection::Window,
     .object_name = "chk_always_on_top"},
    {.key = settings::locked_position,
     .section = ControlSection::Window,
     .object_name = "chk_lock_pos"},
    {.key = settings::keep_below,
     .section = ControlSection::Window,
     .object_name = "chk_keep_below"},
    {.key = settings::click_through,
     .section = ControlSection::Window,
     .object_name = "chk_click_through"},
    {.key = settings::tray_icon, .section = ControlSection::Window, .object_name = "chk_tray_icon"},
    {.key = settings::scale,
     .section = ControlSection::Window,
     .kind = ControlKind::Slider,
     .object_name = "slider_scale",
     .value_label_name = "lbl_scale_val",
     .minimum = 80,
     .maximum = 200,
     .unset = 100},
    {.key = settings::opacity,
     .section = ControlSection::Window,
     .kind = ControlKind::Slider,
     .object_name = "slider_opacity",
     .value_label_name = "lbl_opacity_val",
     .minimum = 30,
     .maximum = 100,
     .unset = 100},
    {.key = settings::interval_flash_enabled,
     .section = ControlSection::Alerts,
     .object_name = "chk_interval_flash",
     .style = kAccentCheckStyle},
    {.key = settings::flash_style,
     .section = ControlSection::Alerts,
     .kind = ControlKind::Combo,
     .object_name = "combo_flash_style",
     .choices = alert_style_choices},
    {.key = settings::interval_flash_mode,
     .section = ControlSection::Alerts,
     .kind = ControlKind::Combo,
     .object_name = "combo_interval_mode",
     .choices = schedule_choices},
    {.key = settings::flash_color,
     .section = ControlSection::Alerts,
     .kind = ControlKind::Combo,
     .object_name = "combo_flash_color",
     .choices = palette_choices},
    {.key = settings::flash_duration,
     .section = ControlSection::Alerts,
     .kind = ControlKind::Slider,
     .object_name = "slider_flash_duration",
     .value_label_name = "lbl_duration_val",
     .minimum = 8,
     .maximum = 30,
     .unset = 15,
     .unit = SliderUnit::TenthsOfSecond},
    {.key = settings::flash_intensity,
     .section = ControlSection::Alerts,
     .kind = ControlKind::Slider,
     .object_name = "slider_flash_intensity",
     .value_label_name = "lbl_intensity_val",
     .minimum = 50,
     .maximum = 100,
     .unset = 100},
    {.key = settings::sound_hourly_chime,
     .section = ControlSection::Alerts,
     .object_name = "chk_hourly_chime"},
    {.key = settings::chime_volume,
     .section = ControlSection::Alerts,
     .kind = ControlKind::Slider,
     .object_name = "slider_chime_volume",
     .value_label_name = "lbl_chime_volume_val",
     .minimum = 0,
     .maximum = 100,
     .unset = 60,
     .unit = SliderUnit::WholePercent},
    {.key = settings::alarms,
     .section = ControlSection::Alarms,
     .kind = ControlKind::Alarms,
     .object_name = "alarm_editor"},
});

// The setting type a row must have for its control. A Percent slider such as the one for scale
// needs a Real setting, a WholePercent one such as chime_volume an Int, and the text kinds all
// leave the switch for the return at the end. The unit matters for sliders only.
constexpr SettingType type_edited_by(ControlKind kind, SliderUnit unit) {
    switch (kind) {
    case ControlKind::Check:
        return SettingType::Bool;
    case ControlKind::Slider:
        return unit == SliderUnit::WholePercent ? SettingType::Int : SettingType::Real;
    case ControlKind::Combo:
    case ControlKind::Radios:
    case ControlKind::Alarms:
        break;
    }
    return SettingType::Text;
}

// Every row's control edits a setting of the kind it can show, and each setting has one.
consteval bool rows_fit_their_settings() {
    // Runs in the compiler only. A row with the wrong type, a setting not marked for the dialog or
    // a setting used twice makes the result false and stops the build at the static_assert below.
    for (std::size_t i = 0; i < kControlRows.size(); ++i) {
        const ControlRow& row = kControlRows[i];
        if (row.key.row().type != type_edited_by(row.kind, row.unit) ||
            !edited_in(row.key.row().views, SettingViews::Dialog))
            return false;
        // Comparing with the earlier rows is enough, as each pair of rows comes up once. A second
        // row for one setting would put two competing controls in the dialog, while bound() would
        // find only the first.
        for (std::size_t j = 0; j < i; ++j) {
            if (kControlRows[j].key == row.key)
                return false;
        }
    }
    return true;
}
static_assert(rows_fit_their_settings());

// Passes the length along because a string_view need not end in a zero byte.
QString latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// How many slider positions make up 1.0 of the setting: a duration of 1.5 seconds is position 15,
// an opacity of 0.5 is position 50, and a whole percent is its own position.
double factor_of(SliderUnit unit) {
    switch (unit) {
    case SliderUnit::TenthsOfSecond:
        return 10.0;
    case SliderUnit::Percent:
        return 100.0;
    case SliderUnit::WholePercent:
        break;
    }
    return 1.0;
}

// Tells load() and values() whether to use the integer key or the real one for a slider.
bool stored_whole(const ControlRow& row) {
    return row.unit == SliderUnit::WholePercent;
}

// Position 15 reads "1.5s" in tenths of a second; position 80 reads "80%" in either percent unit.
QString slider_label(int position, SliderUnit unit) {
    if (unit == SliderUnit::TenthsOfSecond)
        return QString::number(position / 10.0, 'f', 1) + QLatin1Char('s');
    return QString::number(position) + QLatin1Char('%');
}

// The stored value times the slider's factor, truncated toward zero, then brought into the
// range the way the slider itself would clamp it, so the label can show what the slider shows.
int slider_position(double value, const ControlRow& row) {
    // A scale of 2.5 becomes 250 here and ends at the maximum of 200; a duration of 0.5 becomes 5
    // and ends at the minimum of 8.
    const double scaled = std::trunc(value * factor_of(row.unit));
    // Has to come before the clamp: comparisons with NaN are false, so it would pass through
    // std::clamp, and converting it to int is undefined.
    if (std::isnan(scaled))
        return row.unset;
    // Clamped while still a double, since a huge or infinite value would not fit an int. After the
    // clamp the conversion cannot overflow.
    return static_cast<int>(std::clamp(scaled, double(row.minimum), double(row.maximum)));
}

} // namespace

// Only creates the controls, with their neutral starting state. They get the store's values in
// load() and a parent when place() puts them into a layout that belongs to a widget.
SettingControls::SettingControls(SettingsManager& store)
    : _store(store) {
    _bound.reserve(kControlRows.size());
    for (std::size_t index = 0; index < kControlRows.size(); ++index) {
        const ControlRow& row = kControlRows[index];
        Bound bound;
        // The index leads back to the row, so nothing from the table needs copying into the entry.
        bound.row = index;
        switch (row.kind) {
        case ControlKind::Check: {
            // A check box reads a single ampersand as a mnemonic, so the label is doubled first.
            auto* check = new QCheckBox(shown_literally(setting_label(row.key)));
            if (row.style)
                check->setStyleSheet(QLatin1String(row.style));
            bound.control = check;
            break;
        }
        case ControlKind::Combo: {
            auto* combo = new QComboBox;
            // The key travels as the item's user data, which is what choose() searches and
            // chosen() returns; the label plays no part in either.
            for (const Choice& choice : row.choices())
                combo->addItem(choice.label, choice.key);
            bound.control = combo;
            break;
        }
        case ControlKind::Radios:
            for (const Choice& choice : row.choices()) {
                auto* radio = new QRadioButton(choice.label);
                // The name is the row's prefix followed by the choice's key, so each button can be
                // found on its own. The key is also kept as a property, which saves the readers
                // from cutting it out of the name.
                radio->setObjectName(latin1(row.object_name) + choice.key);
                radio->setProperty("choice", choice.key);
                bound.radios.append(radio);
            }
            // Stands for the whole group where a single control is expected; value(0) gives null
            // if there are no choices, where an index would be out of bounds.
            bound.control = bound.radios.value(0);
            break;
        case ControlKind::Slider: {
            auto* slider = new QSlider(Qt::Horizontal);
            // The range goes first because setValue() clamps to the range in force. A new slider
            // ends at 99, so an unset value of 100 would otherwise be cut to 99.
            slider->setRange(row.minimum, row.maximum);
            slider->setValue(row.unset);
            // Given its text directly, since the connection below is made after the slider was set
            // and so misses that first value.
            auto* label = new QLabel(slider_label(row.unset, row.unit));
            label->setObjectName(latin1(row.value_label_name));
            const SliderUnit unit = row.unit;
            // The label is the connection's context, so the link ends when the label is destroyed.
            // The unit is captured by value because the row reference is local to this loop.
            QObject::connect(slider, &QSlider::valueChanged, label, [label, unit](int position) {
                label->setText(slider_label(position, unit));
            });
            bound.control = slider;
            bound.value_label = label;
            break;
        }
        case ControlKind::Alarms:
            bound.control = new AlarmEditor;
            break;
        }
        // The radio buttons already have their names; the bare prefix would overwrite that of the
        // first one.
        if (row.kind != ControlKind::Radios)
            bound.control->setObjectName(latin1(row.object_name));
        _bound.push_back(bound);
    }
}

// Finds the entry by its setting in a linear search, which is enough for a table this short. The
// key must have a row. The reference stays valid because _bound does not change after
// construction.
const SettingControls::Bound& SettingControls::bound(SettingKey key) const {
    const auto found = std::find_if(_bound.begin(), _bound.end(), [key](const Bound& b) {
        return kControlRows[b.row].key == key;
    });
    Q_ASSERT(found != _bound.end());
    return *found;
}

// An empty radio list marks a combo box here, so the key must belong to a combo or radio row: the
// cast does not check. The result is empty while no radio button is checked or the combo box has
// no current item.
QString SettingControls::chosen(Key<QString> key) const {
    const Bound& b = bound(key);
    if (b.radios.isEmpty())
        return static_cast<QComboBox*>(b.control)->currentData().toString();
    for (const QRadioButton* radio : b.radios) {
        if (radio->isChecked())
            return radio->property("choice").toString();
    }
    return {};
}

// Setting the control from here emits the same change signals as a user's click, so functions
// connected through on_change() run as well.
void SettingControls::choose(Key<QString> key, const QString& choice) const {
    const Bound& b = bound(key);
    if (b.radios.isEmpty()) {
        auto* combo = static_cast<QComboBox*>(b.control);
        // findData() gives -1 for a key that is not offered. Passing that on would clear the
        // selection, so the current item is left alone instead.
        const int index = combo->findData(choice);
        if (index >= 0)
            combo->setCurrentIndex(index);
        return;
    }
    for (QRadioButton* radio : b.radios) {
        // Only the match is checked. The others clear themselves, because radio buttons with the
        // same parent exclude each other, which holds once place() has put them in one group box.
        if (radio->property("choice").toString() == choice)
            radio->setChecked(true);
    }
}

// The reverse of slider_position(): position 15 in tenths gives 1.5, position 85 in percent gives
// 0.85. The key must belong to a slider row.
double SettingControls::value(Key<double> key) const {
    const Bound& b = bound(key);
    return static_cast<QSlider*>(b.control)->value() / factor_of(kControlRows[b.row].unit);
}

// With CheckBoxes the comparison lets check boxes through, with OtherControls it lets everything
// else through. Placing a section in those two steps therefore covers each of its controls once.
void SettingControls::place(ControlSection section, QBoxLayout& layout, Placing which) const {
    for (const Bound& b : _bound) {
        const ControlRow& row = kControlRows[b.row];
        const bool check = row.kind == ControlKind::Check;
        if (row.section == section &&
            (which == Placing::All || check == (which == Placing::CheckBoxes)))
            place(b, layout);
    }
}

void SettingControls::place(const Bound& b, QBoxLayout& layout) const {
    const ControlRow& row = kControlRows[b.row];
    const QString label = setting_label(row.key);
    // Such a box carries the setting's label as its title, so the control inside gets no caption.
    if (row.own_group) {
        auto* group = new QGroupBox(label);
        if (row.style)
            group->setStyleSheet(QLatin1String(row.style));
        // Both branches are cast because the two layout types are unrelated as far as the
        // conditional operator is concerned. Radio buttons stand side by side, a single control
        // fills the box.
        QBoxLayout* inside = row.kind == ControlKind::Radios
                                 ? static_cast<QBoxLayout*>(new QHBoxLayout(group))
                                 : static_cast<QBoxLayout*>(new QVBoxLayout(group));
        // For radio buttons the control is the first of them, which the loop below adds already.
        if (b.radios.isEmpty())
            inside->addWidget(b.control);
        for (QRadioButton* radio : b.radios)
            inside->addWidget(radio);
        layout.addWidget(group);
        return;
    }
    // A check box carries its own caption, and the alarm editor takes the full width without one.
    if (row.kind == ControlKind::Check || row.kind == ControlKind::Alarms) {
        layout.addWidget(b.control);
        return;
    }
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(label));
    // The stretch gives the spare width to the control, so the caption and the value label keep
    // their natural size.
    line->addWidget(b.control, 1);
    if (b.value_label)
        line->addWidget(b.value_label);
    layout.addLayout(line);
}

// Setting the controls emits their change signals, so a caller that reacts to changes must hold
// its reaction back meanwhile. The typed keys match the stored types because the table was checked
// at compile time.
void SettingControls::load() const {
    for (const Bound& b : _bound) {
        const ControlRow& row = kControlRows[b.row];
        switch (row.kind) {
        case ControlKind::Check:
            static_cast<QCheckBox*>(b.control)->setChecked(_store.get(Key<bool>{row.key}));
            break;
        case ControlKind::Combo:
            // A text the combo box does not offer leaves it where it was: on the first load that
            // is its first item.
            choose(Key<QString>{row.key}, _store.get(Key<QString>{row.key}));
            break;
        case ControlKind::Radios: {
            // A stored text the dialog does not offer shows as the last choice: for the mode
            // that is analog, the face the window draws for it.
            const QString stored = _store.get(Key<QString>{row.key});
            QRadioButton* shown = b.radios.last();
            for (QRadioButton* radio : b.radios) {
                if (radio->property("choice").toString() == stored) {
                    shown = radio;
                    break;
                }
            }
            shown->setChecked(true);
            break;
        }
        case ControlKind::Slider: {
            auto* slider = static_cast<QSlider*>(b.control);
            // A whole percentage is read with its integer key and widened to double, so both sorts
            // go through the same conversion.
            const double stored = stored_whole(row) ? _store.get(Key<int>{row.key})
                                                    : _store.get(Key<double>{row.key});
            const int position = slider_position(stored, row);
            slider->setValue(position);
            // Set directly as well, because valueChanged is not emitted when the position stays
            // the same.
            b.value_label->setText(slider_label(position, row.unit));
            break;
        }
        case ControlKind::Alarms:
            static_cast<AlarmEditor*>(b.control)->set_text(_store.get(Key<QString>{row.key}));
            break;
        }
    }
}

// Names go in by table order, and ordered_json keeps it. Two results can therefore be compared
// directly, which is how the dialog detects unapplied changes.
nlohmann::ordered_json SettingControls::values() const {
    nlohmann::ordered_json shown = nlohmann::ordered_json::object();
    for (const Bound& b : _bound) {
        const ControlRow& row = kControlRows[b.row];
        const std::string name(row.key.name());
        switch (row.kind) {
        case ControlKind::Check:
            shown[name] = static_cast<QCheckBox*>(b.control)->isChecked();
            break;
        case ControlKind::Combo:
        case ControlKind::Radios:
            shown[name] = chosen(Key<QString>{row.key}).toStdString();
            break;
        case ControlKind::Slider:
            // An integer setting takes the position itself, 60 for 60%, while a real one takes the
            // converted value, 1.5 for position 15. Both pass through clamped() for their key.
            if (stored_whole(row))
                shown[name] = clamped(Key<int>{row.key}, static_cast<QSlider*>(b.control)->value());
            else
                shown[name] = clamped(Key<double>{row.key}, value(Key<double>{row.key}));
            break;
        case ControlKind::Alarms:
            shown[name] = static_cast<AlarmEditor*>(b.control)->text().toStdString();
            break;
        }
    }
    return shown;
}

// Also runs for changes made by code, such as load() or choose(). The receiver is the connections'
// context, so they end when it is destroyed. Choosing another radio button toggles two of them,
// the one going off and the one going on, so the function may run twice for one click and must
// bear that.
void SettingControls::on_change(QObject& receiver, const std::function<void()>& changed) const {
    for (const Bound& b : _bound) {
        if (auto* check = qobject_cast<QCheckBox*>(b.control))
            QObject::connect(check, &QCheckBox::toggled, &receiver, changed);
        else if (auto* combo = qobject_cast<QComboBox*>(b.control))
            QObject::connect(combo, &QComboBox::currentIndexChanged, &receiver, changed);
        else if (auto* slider = qobject_cast<QSlider*>(b.control))
            QObject::connect(slider, &QSlider::valueChanged, &receiver, changed);
        else if (auto* editor = qobject_cast<AlarmEditor*>(b.control))
            QObject::connect(editor, &AlarmEditor::changed, &receiver, changed);
        // A radio button matches none of the casts above, so the first one is not connected twice.
        for (QRadioButton* radio : b.radios)
            QObject::connect(radio, &QRadioButton::toggled, &receiver, changed);
    }
}

// Reads the controls once, so the values returned are the very ones handed to the store.
nlohmann::ordered_json SettingControls::apply() const {
    nlohmann::ordered_json shown = values();
    _store.update(shown);
    return shown;
}

} // namespace velvix
