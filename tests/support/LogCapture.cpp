/*
 * Copies log lines into a list from construction to destruction, and answers each count by a pass
 * over that list.
 */
#include "tests/support/LogCapture.h"

namespace testing_support {

LogCapture::LogCapture() {
    // The listener holds this object's address, so the object can't be copied and must unregister
    // before it goes. The text is copied because a string_view owns nothing.
    token_ = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    engine::Log::RemoveListener(token_);
}

int LogCapture::Count(const std::string& text) const {
    int n = 0;
    for (const LogLine& l : lines_) {
        n += l.text == text ? 1 : 0;
    }
    return n;
}

int LogCapture::CountContaining(const std::string& part) const {
    int n = 0;
    for (const LogLine& l : lines_) {
        n += l.text.find(part) != std::string::npos ? 1 : 0;
    }
    return n;
}

int LogCapture::CountLevel(engine::LogLevel level) const {
    int n = 0;
    for (const LogLine& l : lines_) {
        n += l.level == level ? 1 : 0;
    }
    return n;
}

} // namespace testing_support
