#pragma once

#include "velvix/core/asset_paths.h"

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QString>

namespace velvix {

// The optional pictures the dialogs show. A path may name no file; the dialog then shows its
// text fallback or nothing. Tests hand in paths of their own so that every fallback can be
// seen whatever the source tree ships.
struct DialogImages {
    QString icon;
    QString logo;
    QString maker_logo;

    // The paths resolved at start-up.
    static DialogImages installed() { return {ICON_PATH(), LOGO_PATH(), QUORVANE_LOGO_PATH()}; }
};

// The picture in a regular file, or a null pixmap when there is no such file or it does not
// decode: a broken file is treated like a missing one, so the fallback shows instead of an
// empty label.
inline QPixmap picture_at(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    return QPixmap(path);
}

// A header label: the picture fitted into a square of `box` pixels, or the fallback text in
// its own style when there is no picture.
inline QLabel* header_picture_label(const QString& object_name, const QPixmap& picture, int box,
                                    const char* picture_style, const QString& fallback_text,
                                    const char* fallback_style) {
    auto* label = new QLabel;
    label->setObjectName(object_name);
    if (!picture.isNull()) {
        label->setPixmap(picture.scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setStyleSheet(QLatin1String(picture_style));
    } else {
        label->setText(fallback_text);
        label->setStyleSheet(QLatin1String(fallback_style));
    }
    return label;
}

} // namespace velvix
