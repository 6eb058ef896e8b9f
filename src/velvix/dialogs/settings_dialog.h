#pragma once

#include "velvix/core/time_engine.h"
#include "velvix/dialogs/dialog_images.h"
#include "velvix/dialogs/setting_controls.h"

#include <QDialog>

#include <nlohmann/json_fwd.hpp>

class QCheckBox;
class QLabel;

namespace velvix {

class SettingsManager;

// The "Settings & Theme Studio": edits 20 of the stored preferences and writes them in one
// batch on "Apply Changes". Every control carries its field name as object name, which is
// how tests and tools reach it.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    // The store is shared and must outlive the dialog.
    explicit SettingsDialog(SettingsManager& settings_manager, QWidget* parent = nullptr);
    SettingsDialog(SettingsManager& settings_manager, const DialogImages& images,
                   QWidget* parent = nullptr);

signals:
    // The 20 keys exactly as Apply wrote them, in the order they were written. An ordered
    // JSON object rather than a QVariantMap, because a QVariantMap sorts its keys and merges
    // integers and reals; the store's own map type keeps both.
    void sig_settings_changed(const nlohmann::ordered_json& settings);
    // The alert test: the gadget, where one listens, plays an alert for `duration` seconds
    // with the style, palette and intensity the dialog has just stored.
    void sig_preview_alert(double duration, const QString& reason);
    // The hourly-switch test, computed from the dialog's controls and already shown in them:
    // the gadget, where one listens, takes that switch and announces it.
    void sig_test_hourly_switch(const velvix::NextState& next);

private slots:
    void _apply_and_save();
    void _test_flash_preview();
    void _test_auto_switch();

private:
    void _build_ui(const DialogImages& images);
    void _load_current_values();

    SettingsManager& sm;
    SettingControls _controls;
    QCheckBox* chk_start_at_login = nullptr;
    QLabel* label_start_at_login_problem = nullptr;
};

} // namespace velvix
