#pragma once
// A small reader for the pages the game writes: checks that every tag closes in order, and finds
// elements by tag and class, so tests can read a page as a browser would lay it out.
#include <string>
#include <vector>

namespace testing_support {

struct HtmlElement {
    std::string tag;
    std::string attributes; // the raw text between the tag name and ">"
    std::string inner;      // everything between the start and the end tag
};

/// Empty when every element closes in order (void elements and "/>" aside), else the first fault.
std::string HtmlStructureProblem(const std::string& html);

/// Every element with this tag whose attributes hold `contains` (e.g. "class=\"level\""), in order.
std::vector<HtmlElement> HtmlElements(const std::string& html, const std::string& tag,
                                      const std::string& contains = {});

/// How many times `part` stands in `text` (overlapping ones too).
int CountOf(const std::string& text, const std::string& part);

} // namespace testing_support
