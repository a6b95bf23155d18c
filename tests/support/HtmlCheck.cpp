/*
 * Reads HTML as a flat list of tags, not as a tree, and answers questions from that list. One
 * scanner records each tag with its byte offsets; the structure check runs the list against a
 * stack of open names, while the element search pairs start and end tags by depth and cuts the
 * inner text out of the original string by those offsets. A scanner fault comes back through an
 * out parameter: the structure check returns it at once, the search goes on with the tags found
 * before it.
 */
#include "tests/support/HtmlCheck.h"

#include <cctype>
#include <set>

namespace testing_support {

namespace {

// These have no end tag in HTML, so the structure check must not push them or it would wait for a
// close. Names are compared as written, in lower case.
const std::set<std::string> kVoid = {"meta", "br", "img", "link", "hr", "input"};

struct Tag {
    std::string name;
    std::string attributes;
    bool closing = false;
    bool selfClosing = false;
    size_t begin = 0; // of "<"
    size_t end = 0;   // one past ">"
};

// The tags in order, skipping the doctype, comments and the insides of <style>.
std::vector<Tag> Tags(const std::string& html, std::string& problem) {
    std::vector<Tag> tags;
    size_t i = 0;
    while ((i = html.find('<', i)) != std::string::npos) {
        if (html.compare(i, 4, "<!--") == 0) {
            const size_t e = html.find("-->", i);
            i = e == std::string::npos ? html.size() : e + 3;
            continue;
        }
        if (html.compare(i, 2, "<!") == 0) {
            i = html.find('>', i);
            continue;
        }
        const size_t close = html.find('>', i);
        if (close == std::string::npos) {
            problem = "a tag that never ends at byte " + std::to_string(i);
            return tags;
        }
        Tag t;
        t.begin = i;
        t.end = close + 1;
        size_t p = i + 1;
        // Position i + 1 is at most close, so this read stays inside the text.
        t.closing = html[p] == '/';
        p += t.closing ? 1 : 0;
        const size_t nameStart = p;
        while (p < close && (std::isalnum(static_cast<unsigned char>(html[p])) || html[p] == '-')) {
            ++p;
        }
        t.name = html.substr(nameStart, p - nameStart);
        if (t.name.empty()) {
            problem = "a \"<\" that starts no tag at byte " + std::to_string(i);
            return tags;
        }
        // The rest of the tag is kept raw, leading space included. For "<br/>" it is just "/",
        // which marks the tag as self-closing.
        t.attributes = html.substr(p, close - p);
        t.selfClosing = !t.attributes.empty() && t.attributes.back() == '/';
        tags.push_back(t);
        i = close + 1;
        // Jumps to "</style>" itself, not past it, so the next turn reads the end tag and the
        // stack stays balanced. With no end tag the scan stops here.
        if (t.name == "style" && !t.closing) {
            const size_t e = html.find("</style>", i);
            i = e == std::string::npos ? html.size() : e;
        }
    }
    return tags;
}

} // namespace

std::string HtmlStructureProblem(const std::string& html) {
    std::string problem;
    const std::vector<Tag> tags = Tags(html, problem);
    if (!problem.empty()) {
        return problem;
    }
    std::vector<std::string> open;
    // In "<div><p></div>" the stack holds div and p when the end tag comes, so the answer is
    // "</div> at byte 8 closes <p>".
    for (const Tag& t : tags) {
        if (t.selfClosing || kVoid.count(t.name) > 0) {
            continue;
        }
        if (!t.closing) {
            open.push_back(t.name);
        } else if (open.empty() || open.back() != t.name) {
            return "</" + t.name + "> at byte " + std::to_string(t.begin) + " closes " +
                   (open.empty() ? std::string("nothing") : "<" + open.back() + ">");
        } else {
            open.pop_back();
        }
    }
    return open.empty() ? std::string() : "<" + open.back() + "> is never closed";
}

std::vector<HtmlElement> HtmlElements(const std::string& html, const std::string& tag,
                                      const std::string& contains) {
    std::string problem;
    const std::vector<Tag> tags = Tags(html, problem);
    std::vector<HtmlElement> out;
    for (size_t i = 0; i < tags.size(); ++i) {
        const Tag& t = tags[i];
        if (t.closing || t.name != tag || t.attributes.find(contains) == std::string::npos) {
            continue;
        }
        HtmlElement e{t.name, t.attributes, {}};
        if (!t.selfClosing) {
            // Counts nested elements of the same name. In "<div><div></div></div>" the inner start
            // raises depth to 1, the first end tag lowers it to 0, and the second finds 0 and is
            // the match. Without a match the inner text stays empty.
            int depth = 0;
            for (size_t j = i + 1; j < tags.size(); ++j) {
                if (tags[j].name != tag || tags[j].selfClosing) {
                    continue;
                }
                if (!tags[j].closing) {
                    ++depth;
                } else if (depth-- == 0) {
                    e.inner = html.substr(t.end, tags[j].begin - t.end);
                    break;
                }
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    // Moves on by one character, not by the length of the part, so "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

} // namespace testing_support
