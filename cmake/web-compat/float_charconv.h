#pragma once
// The C++ library of Debian's emscripten (LLVM 14's libc++) reads whole numbers with
// std::from_chars but not floating-point ones. These give the same answers for the texts the
// game reads: an optional '-', digits with an optional fraction and exponent, "inf" or "nan"; no
// blanks, no '+', no hexadecimal. Built into the browser build only (force-included).
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace std {

namespace prismgun_compat {
template <class T>
from_chars_result FromCharsFloat(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    const bool starts = p != last && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'i' || *p == 'I' ||
                                      *p == 'n' || *p == 'N');
    const bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (!starts || hex)
        return {first, errc::invalid_argument};
    const std::string text(first, last); // strtod needs an end
    char* end = nullptr;
    errno = 0;
    const long double v = std::strtold(text.c_str(), &end);
    if (end == text.c_str())
        return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    const T t = static_cast<T>(v);
    if (errno == ERANGE || (std::isfinite(v) && !std::isfinite(t)))
        return {stop, errc::result_out_of_range};
    value = t;
    return {stop, errc{}};
}
} // namespace prismgun_compat

inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    return prismgun_compat::FromCharsFloat(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    return prismgun_compat::FromCharsFloat(first, last, value);
}

} // namespace std
