// Linked into every program of a sanitizer build. Options given in ASAN_OPTIONS, UBSAN_OPTIONS
// or LSAN_OPTIONS still win over these, key by key.

extern "C" {

// The alert tests start the gadget through faketime, whose library is preloaded ahead of the
// sanitizer runtime; that order is harmless here, so the runtime must not refuse to start.
const char* __asan_default_options() {
    return "verify_asan_link_order=0:check_initialization_order=1:detect_leaks=1";
}

// Qt's font fallback (QFontEngineMultiFontConfig::getMatchPatternForFallback) leaves the
// patterns FcFontMatch returned unreachable at exit: one fixed set of blocks allocated inside
// fontconfig, as large after one input of a fuzz target as after nine, so nothing that grows.
// Only fontconfig's own allocations are passed over; Qt's and ours are still checked.
const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
}
