// Defaults for the AddressSanitizer builds (tests, fuzz targets, the debug game); ASAN_OPTIONS in
// the environment still overrides them.
//
// intercept_tls_get_addr=0: the libasan of GCC 12 takes a dynamic TLS block that happens to start
// at page offset 0x10 for one with an old glibc header in front, and LeakSanitizer's exit check
// then scans a bogus range and crashes ("Tracer caught signal 11"). Mesa's and SDL's threads, still
// alive at exit in window and picture runs, hit it by chance of the heap layout. Without the
// interception the check skips dynamic TLS, which holds none of our allocations.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRISMGUN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PRISMGUN_ASAN 1
#endif

#ifdef PRISMGUN_ASAN
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
