/*
 * Checks what reaches the log from each way of writing a line: a format with arguments, an About
 * subject put in front, and a text given whole. LogCapture collects the lines while it is in
 * scope, and the tests compare level and text in order. The last test covers Warned, which logs
 * and hands back a result.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/services/Log.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

using testing_support::LogCapture;

TEST(LogFormatTest, EachWayOfWritingGivesTheLineItsLevelAndText) {
    LogCapture log;
    const std::string path = "Prefabs/Ball";
    Log::Info("{} loaded ({} objects)", path, 3);
    Log::Warning("{}: cannot be cloned", path);
    Log::Error("{}: {} root objects, more than {}", path, size_t{700}, 512);
    Log::Warning(About{"weapon", "Red"}, "no \"Center\" node below it; step {}", 2);
    Log::Warning(About{"Animator on", "Rig"}, "no controller set");
    // A line given whole is written as it is: braces in a name or a message are not a format.
    Log::Warning(std::string("node \"{0}\": odd name"));
    // A literal without arguments is a whole line as well; taken as a format, its "{}" would have
    // no value to fill it.
    Log::Warning("plain {}");

    struct Want {
        LogLevel level;
        const char* text;
    };
    const Want want[] = {
        {LogLevel::Info, "Prefabs/Ball loaded (3 objects)"},
        {LogLevel::Warning, "Prefabs/Ball: cannot be cloned"},
        {LogLevel::Error, "Prefabs/Ball: 700 root objects, more than 512"},
        {LogLevel::Warning, "weapon \"Red\": no \"Center\" node below it; step 2"},
        {LogLevel::Warning, "Animator on \"Rig\": no controller set"},
        {LogLevel::Warning, "node \"{0}\": odd name"},
        {LogLevel::Warning, "plain {}"},
    };
    // This stops the test when the counts differ, because the loop below indexes both lists by the
    // same number.
    ASSERT_EQ(log.lines().size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(log.lines()[i].level, want[i].level);
        EXPECT_EQ(log.lines()[i].text, want[i].text);
    }
}

TEST(LogFormatTest, AboutFormatsAsKindAndQuotedNameInsideALongerLine) {
    EXPECT_EQ(fmt::format("{} holds no enemy", About{"Stage", "Stage 1"}),
              "Stage \"Stage 1\" holds no enemy");
}

TEST(LogFormatTest, WarnedWritesTheWarningAndGivesTheResultBack) {
    LogCapture log;
    const auto find = [](bool found) -> const char* {
        if (!found) {
            // Warned returns its first argument after logging, so a function can warn and leave
            // with its failure value in one statement.
            return Log::Warned(nullptr, "{}: there is no player in the scene", "StartGame");
        }
        return "player";
    };
    EXPECT_STREQ(find(true), "player");
    EXPECT_EQ(log.lines().size(), 0u);
    EXPECT_EQ(find(false), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.lines()[0].text, "StartGame: there is no player in the scene");
    // The result is not tied to pointers: here the int -1 comes back.
    EXPECT_EQ(Log::Warned(-1, "index {} is out of range", 9), -1);
}

} // namespace
} // namespace engine
