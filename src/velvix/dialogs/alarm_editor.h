#pragma once

#include "velvix/core/alarm_list.h"

#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;

namespace velvix {

// The studio's list of alarms: each row switches one on or off and sets its time, its days
// and its label; rows are added and removed below. It shows and gives the stored text. Until
// the user edits a row, the text given back is the one shown, entries it could not read
// included, so opening the studio and applying loses nothing.
class AlarmEditor : public QWidget {
    Q_OBJECT

public:
    explicit AlarmEditor(QWidget* parent = nullptr);

    void set_text(const QString& stored);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QList<Alarm> alarms() const;

    // Adds a row for a new alarm, an hour after the last one or at 07:00.
    void add_alarm();
    void remove_alarm(int row);

signals:
    void changed();

private:
    struct Row {
        QWidget* box = nullptr;
        QCheckBox* enabled = nullptr;
        QTimeEdit* time = nullptr;
        QList<QToolButton*> days; // Monday first
        QLineEdit* label = nullptr;
        QToolButton* remove = nullptr;
    };

    void _add_row(const Alarm& alarm);
    void _rename_rows();
    void _edited();
    [[nodiscard]] Alarm _alarm_of(const Row& row) const;

    QVBoxLayout* _rows_layout = nullptr;
    QLabel* _empty = nullptr;
    QList<Row> _rows;
    QString _loaded;
    bool _touched = false;
};

} // namespace velvix
