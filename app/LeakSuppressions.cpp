// Debug (AddressSanitizer) builds of the game: SDL's D-Bus connection keeps one allocation inside
// libdbus for the life of the process, and LeakSanitizer would turn every window run's exit code
// into 1 for it. That one library's leak is suppressed, as in the window tests; every other leak
// still counts.
#if defined(__SANITIZE_ADDRESS__)
#define PRISMGUN_APP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PRISMGUN_APP_ASAN 1
#endif
#endif

#ifdef PRISMGUN_APP_ASAN
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif
