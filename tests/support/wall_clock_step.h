#pragma once

#include <ctime>

namespace velvix::test {

// Sets the system's wall clock to what it reads, carried on by the time that took: a step of
// some nanoseconds, which the kernel reports to every timer that asked to hear of steps, as it
// does for a clock set by hand or by NTP. False without the right to set the clock
// (CAP_SYS_TIME); errno then says why.
inline bool step_wall_clock_in_place() {
    constexpr long NS_PER_SECOND = 1000000000L;
    timespec wall{};
    timespec before{};
    timespec after{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &before);
    clock_gettime(CLOCK_MONOTONIC, &after);
    wall.tv_sec += after.tv_sec - before.tv_sec;
    wall.tv_nsec += after.tv_nsec - before.tv_nsec;
    while (wall.tv_nsec < 0) {
        wall.tv_nsec += NS_PER_SECOND;
        --wall.tv_sec;
    }
    while (wall.tv_nsec >= NS_PER_SECOND) {
        wall.tv_nsec -= NS_PER_SECOND;
        ++wall.tv_sec;
    }
    return clock_settime(CLOCK_REALTIME, &wall) == 0;
}

} // namespace velvix::test
