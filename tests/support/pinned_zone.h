#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace velvix::test {

// Sets the process's zone. Called to initialise a static, it runs before anything in the
// process can read the zone, so daylight-saving cases see one zone's rules wherever the test
// runs.
inline bool pin_zone(const char* zone) {
    qputenv("TZ", QByteArray(zone));
    tzset();
    return true;
}

} // namespace velvix::test
