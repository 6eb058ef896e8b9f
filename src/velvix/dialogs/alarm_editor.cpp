/*
 * Shows stored alarm text as editable rows and turns the rows back into text. set_text parses the
 * text into rows and keeps the original; text returns that original until _edited marks the editor
 * as touched, and from then on writes the rows out. User changes, added rows and removed rows all
 * pass through _edited, which also emits changed. Whatever alters the set of rows must call
 * _rename_rows afterwards, since object names and the empty notice depend on it.
 */
#include "velvix/dialogs/alarm_editor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace velvix {

namespace {

const std::array<const char*, 7> kDayLetters = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

constexpr auto kDayStyle =
    "QToolButton { color: #9CA3AF; background: #1F2937; border: 1px solid #374151;"
    " border-radius: 4px; padding: 2px 4px; font-weight: bold; }"
    "QToolButton:checked { color: #0B1120; background: #38BDF8; border-color: #38BDF8; }";
constexpr auto kRemoveStyle =
    "QToolButton { color: #FCA5A5; background: transparent; border: none; font-weight: bold; }"
    "QToolButton:hover { color: #F87171; }";
constexpr auto kAddStyle =
    "QPushButton { background: #1E3A5F; color: #E0F2FE; border: 1px solid #38BDF8;"
    " border-radius: 6px; padding: 6px 12px; font-weight: bold; }"
    "QPushButton:hover { background: #24507F; }";

} // namespace

AlarmEditor::AlarmEditor(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("alarm_editor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _empty = new QLabel(QStringLiteral("No alarms yet. Add one below."));
    _empty->setObjectName(QStringLiteral("label_no_alarms"));
    _empty->setStyleSheet(QStringLiteral("color: #9CA3AF;"));
    layout->addWidget(_empty);
    // Rows get a layout of their own between the notice and the button, so appended rows stay
    // above the button.
    _rows_layout = new QVBoxLayout;
    _rows_layout->setSpacing(6);
    layout->addLayout(_rows_layout);
    auto* add = new QPushButton(QStringLiteral("➕ Add Alarm"));
    add->setObjectName(QStringLiteral("btn_add_alarm"));
    add->setStyleSheet(QLatin1String(kAddStyle));
    // In a dialog a push button is auto-default, so Return pressed in a label field could
    // otherwise add an alarm.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &AlarmEditor::add_alarm);
    layout->addWidget(add, 0, Qt::AlignLeft);
}

// Replaces all rows without emitting changed. Deleting a row's box deletes the controls inside it
// too.
void AlarmEditor::set_text(const QString& stored) {
    for (const Row& row : _rows)
        delete row.box;
    _rows.clear();
    _loaded = stored;
    _touched = false;
    for (const Alarm& alarm : parse_alarms(stored).alarms)
        _add_row(alarm);
    _rename_rows();
}

// Once touched, the text comes from the rows alone, so entries that could not be parsed are no
// longer in it. Undoing an edit by hand does not bring the original back; only set_text does.
QString AlarmEditor::text() const {
    return _touched ? alarms_text(alarms()) : _loaded;
}

QList<Alarm> AlarmEditor::alarms() const {
    QList<Alarm> shown;
    for (const Row& row : _rows)
        shown.append(_alarm_of(row));
    return shown;
}

void AlarmEditor::add_alarm() {
    Alarm alarm;
    if (!_rows.isEmpty()) {
        const QTime last = _rows.last().time->time();
        // Follows the last row in the list, not the latest time, and wraps at midnight: after
        // 23:30 comes 00:30.
        alarm.hour = (last.hour() + 1) % 24;
        alarm.minute = last.minute();
    }
    _add_row(alarm);
    _rename_rows();
    _edited();
    _rows.last().time->setFocus();
}

// An index outside the list is ignored and emits nothing.
void AlarmEditor::remove_alarm(int row) {
    if (row < 0 || row >= _rows.size())
        return;
    delete _rows.takeAt(row).box;
    _rename_rows();
    _edited();
}

// Values are set before the signals are connected, so filling a row does not count as an edit.
// set_text relies on this to stay untouched.
void AlarmEditor::_add_row(const Alarm& alarm) {
    Row row;
    row.box = new QWidget;
    auto* line = new QHBoxLayout(row.box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);

    row.enabled = new QCheckBox;
    row.enabled->setChecked(alarm.enabled);
    row.enabled->setToolTip(QStringLiteral("Ring this alarm"));
    line->addWidget(row.enabled);

    row.time = new QTimeEdit(QTime(alarm.hour, alarm.minute));
    row.time->setDisplayFormat(QStringLiteral("HH:mm"));
    line->addWidget(row.time);

    for (int day = 1; day <= 7; ++day) {
        auto* button = new QToolButton;
        // Days run from 1 for Monday to 7 for Sunday, so day 3 takes index 2, "We".
        button->setText(QLatin1String(kDayLetters[static_cast<std::size_t>(day - 1)]));
        button->setCheckable(true);
        button->setChecked(alarm.days.contains(day));
        button->setStyleSheet(QLatin1String(kDayStyle));
        button->setToolTip(QStringLiteral("No day chosen rings every day"));
        row.days.append(button);
        line->addWidget(button);
        connect(button, &QToolButton::toggled, this, &AlarmEditor::_edited);
    }

    row.label = new QLineEdit(alarm.label);
    row.label->setPlaceholderText(QStringLiteral("Label"));
    line->addWidget(row.label, 1);

    row.remove = new QToolButton;
    row.remove->setText(QStringLiteral("✕"));
    row.remove->setToolTip(QStringLiteral("Delete this alarm"));
    row.remove->setStyleSheet(QLatin1String(kRemoveStyle));
    line->addWidget(row.remove);

    connect(row.enabled, &QCheckBox::toggled, this, &AlarmEditor::_edited);
    connect(row.time, &QTimeEdit::timeChanged, this, &AlarmEditor::_edited);
    connect(row.label, &QLineEdit::textEdited, this, &AlarmEditor::_edited);
    // The box identifies the row, as an index captured here would go stale once an earlier row is
    // removed.
    QWidget* const box = row.box;
    connect(row.remove, &QToolButton::clicked, this, [this, box] {
        for (int index = 0; index < _rows.size(); ++index) {
            if (_rows[index].box == box) {
                remove_alarm(index);
                return;
            }
        }
    });
    _rows_layout->addWidget(row.box);
    _rows.append(row);
}

// Names carry the current position: with row 0 removed, time_alarm_1 becomes time_alarm_0. Rows
// count from 0 but days from 1, so btn_alarm_day_0_1 is Monday in the first row.
void AlarmEditor::_rename_rows() {
    for (int index = 0; index < _rows.size(); ++index) {
        const Row& row = _rows[index];
        const QString n = QString::number(index);
        row.box->setObjectName(QStringLiteral("alarm_row_") + n);
        row.enabled->setObjectName(QStringLiteral("chk_alarm_enabled_") + n);
        row.time->setObjectName(QStringLiteral("time_alarm_") + n);
        for (int day = 0; day < row.days.size(); ++day)
            row.days[day]->setObjectName(
                QStringLiteral("btn_alarm_day_%1_%2").arg(index).arg(day + 1));
        row.label->setObjectName(QStringLiteral("edit_alarm_label_") + n);
        row.remove->setObjectName(QStringLiteral("btn_remove_alarm_") + n);
    }
    _empty->setVisible(_rows.isEmpty());
}

void AlarmEditor::_edited() {
    _touched = true;
    emit changed();
}

// Reads the controls as they stand. Days come out in ascending order, so Tuesday and Saturday give
// 2 and 6.
Alarm AlarmEditor::_alarm_of(const Row& row) const {
    Alarm alarm;
    alarm.hour = row.time->time().hour();
    alarm.minute = row.time->time().minute();
    for (int day = 0; day < row.days.size(); ++day) {
        if (row.days[day]->isChecked())
            alarm.days.append(day + 1);
    }
    alarm.label = row.label->text().trimmed();
    alarm.enabled = row.enabled->isChecked();
    return alarm;
}

} // namespace velvix
