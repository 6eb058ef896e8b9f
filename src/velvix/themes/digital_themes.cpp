#include "velvix/themes/digital_themes.h"
