#pragma once

#include "velvix/core/settings_schema.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

class QBoxLayout;
class QLabel;
class QRadioButton;
class QWidget;

namespace velvix {

class SettingsManager;

// Where in the dialog a control goes: a tab page or a group on one. A section's controls are
// laid out in the table's order.
enum class ControlSection : std::uint8_t { Themes, AutoSwitch, Time, Alerts, Window, Alarms };
enum class Placing : std::uint8_t { All, CheckBoxes, OtherControls };

// The settings dialog's controls, one per row of a table that names the setting each edits,
// the kind of control and its range. Building, loading from the store and writing back are
// written once for every row. Each control carries its row's object name, which is how tests
// and tools reach it. The controls are created without a parent; the dialog lays out all of
// them.
class SettingControls {
public:
    explicit SettingControls(SettingsManager& store);

    // The key a combo box or a group of radio buttons shows, and showing another one; a key it
    // does not offer leaves it as it is.
    [[nodiscard]] QString chosen(Key<QString> key) const;
    void choose(Key<QString> key, const QString& choice) const;
    // A slider's position as the setting's value.
    [[nodiscard]] double value(Key<double> key) const;

    // Adds the section's controls to `layout`: a check box as it is, a combo box or slider in a
    // row behind its caption, and a control of a group of its own in a group box titled with
    // its setting's label. Check boxes and the other controls can be placed apart, so that
    // the dialog can put something of its own between them.
    void place(ControlSection section, QBoxLayout& layout, Placing which = Placing::All) const;

    // Every control shows the store's value.
    void load() const;
    // Every control's value into the store, in the table's order, with one save; returns the
    // values as written, in that order.
    nlohmann::ordered_json apply() const;
    // What the controls show, as apply() would write it, without writing.
    [[nodiscard]] nlohmann::ordered_json values() const;
    // Runs `changed` whenever the user changes any control.
    void on_change(QObject& receiver, const std::function<void()>& changed) const;

private:
    struct Bound {
        std::size_t row = 0;
        QWidget* control =
            nullptr; // a check box, a combo box, a slider, the first radio or the alarms
        QLabel* value_label = nullptr;
        QList<QRadioButton*> radios;
    };

    [[nodiscard]] const Bound& bound(SettingKey key) const;
    void place(const Bound& bound, QBoxLayout& layout) const;

    SettingsManager& _store;
    std::vector<Bound> _bound;
};

} // namespace velvix
