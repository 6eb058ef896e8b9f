#pragma once

#include "velvix/core/catalogue.h"
#include "velvix/themes/base_theme.h"

#include <QList>
#include <QStringList>

namespace velvix {

// Filled during the library's static initialisation, so no other file's static initialiser
// may read it or call the lookups below.
extern const Catalogue<DigitalTheme> DIGITAL_THEMES;

// Any key the registry lacks (case-sensitive) gives the maker's theme.
const DigitalTheme& get_digital_theme(QStringView key = {});
QStringList get_digital_theme_keys();
QList<ThemeLabel> get_digital_theme_names();

} // namespace velvix
