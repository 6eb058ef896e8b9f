/*
 * Declares the tables of flash colours and automatic switching choices, and the shape of their
 * entries.
 */
#pragma once

#include "velvix/core/catalogue.h"

#include <QString>

namespace velvix {

// Option catalogues
struct FlashPalette {
    QString name;
    // Colours are kept as "#RRGGBB" text.
    QString primary;
    QString secondary;
    QString glow;
};

struct NamedOption {
    QString name;
    QString description;
};

extern const Catalogue<FlashPalette> FLASH_COLOR_PALETTES;
extern const Catalogue<NamedOption> AUTO_SWITCH_OPTIONS;

} // namespace velvix
