#include "velvix/core/time_engine.h"
