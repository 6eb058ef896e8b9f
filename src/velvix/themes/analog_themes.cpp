#include "velvix/themes/analog_themes.h"
