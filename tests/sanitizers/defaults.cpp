// Linked into every program of a sanitizer build. Options given in ASAN_OPTIONS, UBSAN_OPTIONS
// or LSAN_OPTIONS still win over these, key by key.

extern "C" {

// The alert tests start the gadget through faketime, whose library is preloaded ahead of the
// sanitizer runtime; that order is harmless here, so the runtime must not refuse to start. The
// allocator's periodic release of memory to the system reads the clock while it holds its lock;
// in a gadget under faketime that first clock call sends libfaketime to dlsym, which allocates,
// and the start deadlocked (no window in 6 of 6 starts of a fresh build; 6 of 6 came up with
// the release switched off).
//
// The leak check at exit stops every thread and reads their dynamic thread-local blocks through
// the runtime's interception of __tls_get_addr. A thread that is still ending then (the
// toolkit's process reaper, say) can free its blocks under the reader, and the checker dies
// with "Tracer caught signal 11" after every test function has passed: once in two whole runs
// beside a busy neighbour. The runtime's own fix came after clang 14; without the interception
// the blocks are not read that way, as its maintainers advise until then.
const char* __asan_default_options() {
    return "verify_asan_link_order=0:allocator_release_to_os_interval_ms=-1:"
           "check_initialization_order=1:detect_leaks=1:intercept_tls_get_addr=0";
}

// Qt's font fallback (QFontEngineMultiFontConfig::getMatchPatternForFallback) leaves the
// patterns FcFontMatch returned unreachable at exit: one fixed set of blocks allocated inside
// fontconfig, as large after one input of a fuzz target as after nine, so nothing that grows.
// The gadget, when it exits through its menu, leaves one 1032-byte read buffer of libdbus
// behind, allocated by _dbus_read on Qt's D-Bus thread (the xcb platform talks to the
// accessibility bus); no code of ours uses D-Bus. Only these two libraries' own allocations are
// passed over; Qt's and ours are still checked.
const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
}
