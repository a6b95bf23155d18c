// The picture tests open a real window: SDL's D-Bus connection and Mesa's driver keep a few
// allocations for the life of the process. Those are not ours; everything else still counts.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libubsan\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n";
}
