#include "velvix/core/settings_manager.h"
