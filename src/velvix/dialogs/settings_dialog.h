#pragma once

#include "velvix/core/time_engine.h"
#include "velvix/dialogs/dialog_images.h"
#include "velvix/dialogs/setting_controls.h"

#include <QDialog>

#include <memory>
#include <nlohmann/json_fwd.hpp>

class QCheckBox;
class QLabel;

namespace velvix {

class SettingsManager;

// The "Settings & Theme Studio": edits 20 of the stored preferences and writes them in one
// batch on "Apply Changes" (or "OK", which also closes). While it is open the store previews
// its choices, so the gadget shows them as they are made; closing with choices not applied
// asks whether to apply or discard them. Every control carries its field name as object name,
// which is how tests and tools reach it.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    // The store is shared and must outlive the dialog.
    explicit SettingsDialog(SettingsManager& settings_manager, QWidget* parent = nullptr);
    SettingsDialog(SettingsManager& settings_manager, const DialogImages& images,
                   QWidget* parent = nullptr);
    // Ends the preview, whatever way the dialog went.
    ~SettingsDialog() override;
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // Whether a control shows a choice that the store does not hold.
    [[nodiscard]] bool has_unapplied_changes() const;
    // Closing with unapplied changes asks first; Cancel keeps the dialog open.
    void done(int result) override;
    // Turns to the alarms, which the menu's entry opens.
    void show_alarms();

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
    // The store's preview changed (or ended): the gadget shows what the store now reads.
    void sig_preview_changed();

private slots:
    void _apply_and_save();
    void _test_flash_preview();
    void _test_auto_switch();

private:
    void _build_ui(const DialogImages& images);
    // Two check boxes of which at most one is ticked: ticking one clears the other.
    void _exclude_each_other(const QString& first, const QString& second);
    void _load_current_values();
    void _preview_choices();
    void _end_preview();

    SettingsManager& sm;
    SettingControls _controls;
    QCheckBox* chk_start_at_login = nullptr;
    QLabel* label_start_at_login_problem = nullptr;
    // Set while the controls are being loaded, when their changes are no choice of the user's.
    bool _loading = false;
    // What the controls showed when loaded or last applied.
    std::unique_ptr<nlohmann::ordered_json> _applied;
};

} // namespace velvix
