#pragma once

#include "velvix/core/catalogue.h"
#include "velvix/themes/base_theme.h"

#include <QList>
#include <QStringList>

namespace velvix {

// Filled during the library's static initialisation, so no other file's static initialiser
// may read it or call the lookups below.
extern const Catalogue<AnalogTheme> ANALOG_THEMES;

// Any key the registry lacks (case-sensitive) gives the maker's theme.
const AnalogTheme& get_analog_theme(QStringView key = {});
QStringList get_analog_theme_keys();
QList<ThemeLabel> get_analog_theme_names();

} // namespace velvix
