// Untrusted JSON text: each refusal is one whole line that says what is wrong, without the file
// name (the caller puts the file in front).
#include "engine/resources/JsonText.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

// The nesting limit is tried from both sides: 257 arrays inside one another are refused, while 256
// are taken and leave error empty. Errors are compared as whole strings, and two of them carry the
// JSON library's own message in brackets, so an update of that library that words its messages
// differently fails here.
TEST(JsonTextTest, ATextThatCannotBeTakenIsRefusedInOneWholeLine) {
    const struct {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"cut off", "{\"a\": ",
         "not valid JSON ([json.exception.parse_error.101] parse error at line 1, column 7: syntax error "
         "while parsing value - unexpected end of input; expected '[', '{', or a literal)"},
        {"a number past a double", "[1e400]",
         "not usable JSON ([json.exception.out_of_range.406] number overflow parsing '1e400')"},
        {"too deep", std::string(257, '[') + std::string(257, ']'),
         "arrays and objects nest deeper than 256"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(ParseJsonText(c.text, error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    EXPECT_TRUE(ParseJsonText(std::string(256, '[') + std::string(256, ']'), error)) << error;
    EXPECT_EQ(error, "");
}

TEST(JsonTextTest, AFileOverItsCapIsRefusedWithTheCap) {
    testing_support::TempDir dir{"prismgun-jsontext"};
    const std::filesystem::path file = dir.root() / "a.json";
    // The stream is a temporary, so it is closed and its bytes are written out by the end of this
    // statement, before the reads below.
    std::ofstream(file) << "[1, 2, 3]";
    std::string error;
    EXPECT_FALSE(ReadFileCapped(file, 8, error));
    EXPECT_EQ(error, "larger than 8 bytes");
    // The text is nine bytes long, so a cap of 8 refuses it and a cap of 9 takes it: a file
    // exactly as large as its cap is allowed.
    const std::optional<std::string> text = ReadFileCapped(file, 9, error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(*text, "[1, 2, 3]");
}

} // namespace
} // namespace engine
