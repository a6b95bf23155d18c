#pragma once
// The analytics client. The game initialises it once at start; it records that and sends
// nothing anywhere (no network, no files).

namespace engine {

class Analytics {
public:
    /// Initialises the client. Further calls are counted but change nothing.
    static void Initialize();
    static bool IsInitialized();
    /// Calls of Initialize since the last reset.
    static int InitializeCount();
    static void ResetForTests();
};

} // namespace engine
