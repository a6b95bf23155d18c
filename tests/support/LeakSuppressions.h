#pragma once
// Test binaries that open a real window: SDL's D-Bus connection and Mesa's driver keep a few
// allocations for the life of the process. Those are not ours; everything else still counts.
// Each such binary defines __lsan_default_suppressions() returning this list.
namespace testing_support {

inline constexpr const char* kWindowLeakSuppressions = "leak:libdbus-1.so\n"
                                                       "leak:libubsan\n"
                                                       "leak:libGLX_mesa.so\n"
                                                       "leak:swrast_dri.so\n"
                                                       "leak:libLLVM\n";

} // namespace testing_support
