// The settings file: every setting round-trips; hostile files (not JSON, huge, deeply nested,
// wrongly typed, NaN, a folder, a link out of the folder, unreadable) each give one warning naming
// the file and its problem, the defaults, and the file kept as settings.json.bad; values out of
// range are clamped with a warning; a write killed before its rename leaves the old file whole.
#include <gtest/gtest.h>

#include "engine/resources/Settings.h"
#include "tests/support/JsonSays.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempAssets.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing_support::JsonSays;
using testing_support::LogCapture;

// Reads the bytes as they are, without newline translation, so two reads can be compared exactly.
// A file that cannot be opened gives an empty string.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Replaces the whole content. The temporary stream closes within the statement, so the file is
// complete when the call returns.
void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// The settings file sits one folder below the temporary root, which leaves room for link targets
// that are outside its folder but still cleaned up with the root. dir must stay declared before
// file, because members are initialised in that order and file is built from dir. SetUp makes the
// folder only; each test makes the file it needs.
class SettingsTest : public ::testing::Test {
protected:
    testing_support::TempDir dir{"prismgun-settings"};
    fs::path file = dir.root() / "prismgun" / "settings.json";
    void SetUp() override { fs::create_directories(file.parent_path()); }
};

// The tests tell "loaded" from "fell back to the defaults" by comparing with this value, so it has
// to differ from Settings{}. A setting added to Settings needs a line here too, or its round trip
// goes untried.
Settings EverySettingChanged() {
    Settings s;
    s.effectsVolume = 35;
    s.musicVolume = 0;
    s.mute = true;
    s.fullscreen = true;
    s.uiScale = 125;
    s.colourAid = ColourAid::ShapesHighContrast;
    s.fewerEffects = true;
    s.frameTime = true;
    return s;
}

TEST_F(SettingsTest, EverySettingComesBackAsWritten) {
    LogCapture log;
    // The second pass saves over the file of the first, so replacing an existing file is covered
    // as well as making a new one.
    for (const Settings& s : {Settings{}, EverySettingChanged()}) {
        std::string error;
        ASSERT_TRUE(SaveSettings(file, s, error)) << error;
        EXPECT_EQ(LoadSettings(file), s);
    }
    // The loop wrote the high-contrast aid; plain Shapes has a word of its own in the file and so
    // needs its own round trip.
    Settings shapes;
    shapes.colourAid = ColourAid::Shapes;
    std::string error;
    ASSERT_TRUE(SaveSettings(file, shapes, error));
    EXPECT_EQ(LoadSettings(file), shapes);
    EXPECT_TRUE(log.lines().empty());
    // Written whole: no temporary file stays beside it.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, AMissingFileGivesTheDefaultsQuietlyAndAFolderIsMadeOnWrite) {
    LogCapture log;
    // Neither "new" nor "place" exists yet, so the save has to make two levels of folders.
    const fs::path deep = dir.root() / "new" / "place" / "settings.json";
    EXPECT_EQ(LoadSettings(deep), Settings{});
    EXPECT_TRUE(log.lines().empty());
    std::string error;
    ASSERT_TRUE(SaveSettings(deep, EverySettingChanged(), error)) << error;
    EXPECT_EQ(LoadSettings(deep), EverySettingChanged());
}

// One wrong value is enough to refuse the whole file: a wrong type gives the defaults for every
// setting, unlike a number out of range, which is clamped on its own.
TEST_F(SettingsTest, HostileFilesGiveOneWarningTheDefaultsAndAreKeptAsBad) {
    // The link's target holds valid settings that are not the defaults. If the link were followed,
    // the load would return these and the comparison with Settings{} would fail.
    const fs::path outside = dir.root() / "elsewhere.json";
    Write(outside, EverySettingChanged().ToJson().dump());
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string problem; // the warning's own part
        bool needsNonRoot = false;
    } table[] = {
        {"not JSON", [&] { Write(file, "effectsVolume = 3"); },
         "not valid JSON (" + JsonSays("effectsVolume = 3") + ")"},
        {"NaN", [&] { Write(file, R"({"effectsVolume": NaN})"); },
         "not valid JSON (" + JsonSays(R"({"effectsVolume": NaN})") + ")"},
        {"a number past a double", [&] { Write(file, R"({"effectsVolume": 1e999})"); },
         "not usable JSON (" + JsonSays(R"({"effectsVolume": 1e999})") + ")"},
        {"100 MB",
         [&] {
             // One byte is written and the file is then stretched to 100 << 20 = 104857600 bytes,
             // the size the warning must state, without building that much text in memory.
             Write(file, "{");
             fs::resize_file(file, 100u << 20);
         },
         "too large (104857600 bytes; a settings file is at most 65536)"},
        {"10,000 deep", [&] { Write(file, std::string(10000, '[') + std::string(10000, ']')); },
         "arrays and objects nest deeper than 256"},
        {"not an object", [&] { Write(file, "[1, 2]"); }, "should be a JSON object of settings"},
        {"a string volume", [&] { Write(file, R"({"effectsVolume": "loud"})"); },
         "\"effectsVolume\" should be a number from 0 to 100"},
        {"a number for a switch", [&] { Write(file, R"({"mute": 1})"); }, "\"mute\" should be true or false"},
        {"an unknown colour aid", [&] { Write(file, R"({"colourAid": "stripes"})"); },
         "\"colourAid\" should be \"off\", \"shapes\" or \"shapes+contrast\""},
        {"a bad UI scale", [&] { Write(file, R"({"uiScale": [100]})"); },
         "\"uiScale\" should be \"auto\" or a percentage from 75 to 150"},
        {"a folder", [&] { fs::create_directory(file); }, "a folder, not a file"},
        {"a link out of the folder", [&] { fs::create_symlink(outside, file); },
         "a link to a place outside its folder (" + fs::weakly_canonical(outside).string() + ")"},
        {"a link to nothing", [&] { fs::create_symlink(dir.root() / "prismgun" / "gone", file); },
         "a link to nothing"},
        {"unreadable",
         [&] {
             Write(file, "{}");
             fs::permissions(file, fs::perms::none);
         },
         "cannot be read", true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Permission bits do not stop root from reading, so under root this row would load the
        // file and fail for no fault of the loader.
        if (c.needsNonRoot && ::geteuid() == 0) {
            std::cout << "[ note ] \"" << c.what << "\" not tried: root reads any file\n";
            continue;
        }
        // Clears what the row before left, both the file and its .bad copy, either of which may be
        // a folder or a link. remove_all deletes a link itself and not what it points to, so the
        // outside file survives. Adding ".bad" to a copy of the path gives settings.json.bad and
        // leaves file unchanged.
        fs::remove_all(file);
        fs::remove_all(fs::path(file) += ".bad");
        c.make();
        LogCapture log;
        EXPECT_EQ(LoadSettings(file), Settings{});
        ASSERT_EQ(log.lines().size(), 1u);
        const std::string& line = log.lines()[0].text;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        EXPECT_EQ(line, "settings: " + file.string() + ": " + c.problem +
                            "; the defaults are used; kept as settings.json.bad");
        // symlink_status looks at the link itself. Plain exists(file) follows links and would call
        // a dangling link absent even if it were still in place.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "the bad file is out of the way";
        EXPECT_TRUE(fs::exists(fs::symlink_status(fs::path(file) += ".bad")));
        // The next change writes a good file in its place; the file a link pointed to is untouched.
        std::string error;
        ASSERT_TRUE(SaveSettings(file, Settings{}, error)) << error;
        EXPECT_EQ(LoadSettings(file), Settings{});
    }
    // Checked after all the rows, so neither moving the link aside nor the save that followed may
    // have written through to its target.
    EXPECT_EQ(LoadSettings(outside), EverySettingChanged());
}

TEST_F(SettingsTest, ALinkInsideItsFolderIsFollowed) {
    const fs::path real = file.parent_path() / "mine.json";
    Write(real, EverySettingChanged().ToJson().dump());
    // A relative target is looked up from the folder the link is in, so this leads to mine.json
    // beside it.
    fs::create_symlink("mine.json", file);
    LogCapture log;
    EXPECT_EQ(LoadSettings(file), EverySettingChanged());
    EXPECT_TRUE(log.lines().empty());
}

// The file has three values out of range, one good value and one unknown key, yet three warnings
// are expected: the unknown key is passed over silently.
TEST_F(SettingsTest, ValuesOutOfRangeAreClampedWithAWarningEach) {
    Write(file, R"({"effectsVolume": 250, "musicVolume": -4, "uiScale": 10, "mute": true,
                    "somethingNew": {"kept": "aside"}})");
    LogCapture log;
    const Settings s = LoadSettings(file);
    EXPECT_EQ(s.effectsVolume, 100);
    EXPECT_EQ(s.musicVolume, 0);
    EXPECT_EQ(s.uiScale, 75);
    EXPECT_TRUE(s.mute) << "the good values are kept";
    ASSERT_EQ(log.lines().size(), 3u);
    const std::string at = "settings: " + file.string() + ": ";
    EXPECT_EQ(log.lines()[0].text, at + "\"effectsVolume\" 250 is out of range (0 to 100), 100 used");
    EXPECT_EQ(log.lines()[1].text, at + "\"musicVolume\" -4 is out of range (0 to 100), 0 used");
    EXPECT_EQ(log.lines()[2].text, at + "\"uiScale\" 10 is out of range (75 to 150), 75 used");
    EXPECT_FALSE(fs::exists(fs::path(file) += ".bad")) << "a clamped file is not a bad one";

    // A fraction within the range is rounded rather than refused: 99.5 becomes 100, with one
    // warning and no clamping.
    Write(file, R"({"uiScale": 99.5})");
    LogCapture half;
    EXPECT_EQ(LoadSettings(file).uiScale, 100);
    ASSERT_EQ(half.lines().size(), 1u);
    EXPECT_EQ(half.lines()[0].text, at + "\"uiScale\" 99.5 is not a whole number, 100 used");
}

// The save runs in a child process so that it can really die halfway, while the parent looks at
// what is left on disk.
TEST_F(SettingsTest, AWriteKilledBeforeItsRenameLeavesTheOldFileWhole) {
    std::string error;
    ASSERT_TRUE(SaveSettings(file, EverySettingChanged(), error));
    const std::string before = Read(file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string e;
        // The last argument is called by SaveSettings just before the rename. SIGKILL cannot be
        // caught, so no cleanup code runs in the child, much as in a sudden crash.
        SaveSettings(file, Settings{}, e, [] { ::raise(SIGKILL); });
        // Should the hook not be called, the child must still end here without running
        // destructors: its copy of the fixture would delete the folder the parent is using, and
        // the test runner would go on in two processes.
        std::_Exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Shows that the child was ended by a signal. A normal exit would mean that the save ran to
    // its end, and the comparison below would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Read(file), before);
    LogCapture log;
    EXPECT_EQ(LoadSettings(file), EverySettingChanged());
    EXPECT_TRUE(log.lines().empty());
}

// The current settings, the listeners and the file in use belong to Settings as a whole and
// outlive the test, so each is put back: the file is cleared, the listener removed, and the last
// Change returns to the defaults.
TEST_F(SettingsTest, AChangeTellsTheListenersAndWritesTheFileInUse) {
    Settings seen;
    const int token = Settings::AddListener([&](const Settings& s) { seen = s; });
    Settings::UseFile(file);
    Settings::Change(EverySettingChanged());
    Settings::UseFile({});
    // The listener holds a reference to the local variable seen, so it has to be removed before
    // the test returns.
    Settings::RemoveListener(token);
    EXPECT_EQ(seen, EverySettingChanged());
    EXPECT_EQ(Settings::Current(), EverySettingChanged());
    EXPECT_EQ(LoadSettings(file), EverySettingChanged());
    // The file still has the changed values after this call, which shows that UseFile with an
    // empty path stops the writing while Change itself goes on working.
    Settings::Change(Settings{});
    EXPECT_EQ(LoadSettings(file), EverySettingChanged()) << "no file in use: nothing written";
}

TEST(DefaultSettingsFileTest, XdgConfigHomeFirstThenHome) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The old value is copied because setenv may make the pointer from getenv invalid. The pointer
    // itself is later only compared with null.
    const std::string savedXdg = xdg != nullptr ? xdg : "";
    const char* home = std::getenv("HOME");
    const std::string savedHome = home != nullptr ? home : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(DefaultSettingsFile(), fs::path("/tmp/cfg/prismgun/settings.json"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME is passed over as if it were unset, so the result falls back to
    // .config under HOME.
    EXPECT_EQ(DefaultSettingsFile(), fs::path("/home/someone/.config/prismgun/settings.json"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(DefaultSettingsFile(), fs::path("/home/someone/.config/prismgun/settings.json"));
    // A variable that was unset is unset again instead of being left as an empty string, so later
    // tests in this process see the environment they started with.
    xdg != nullptr ? ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    home != nullptr ? ::setenv("HOME", savedHome.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
} // namespace engine
