#pragma once

#include "velvix/dialogs/dialog_images.h"

#include <QDialog>

namespace velvix {

// Presents the product, its maker and the release history. Reads and writes no setting.
// The named parts (logo, the two browsers, the buttons) carry object names for tests.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    explicit AboutDialog(const DialogImages& images, QWidget* parent = nullptr);

    // The two documents of the tabs, as rich text.
    static QString overview_html();
    static QString history_html();

private:
    void _build_ui(const DialogImages& images);
};

} // namespace velvix
