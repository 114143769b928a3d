#include "util/string_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace util {

namespace {

// A pointer is printed as an unsigned long long; both are 64 bits on LP64 and LLP64.
static_assert(sizeof(void*) == sizeof(unsigned long long), "a pointer must fit an unsigned long long");

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'' || c == 'I'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLengthModifier(char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 'Z' || c == 't';
}

// Skips "*", "*n$" or a run of digits starting at p.
const char* SkipCount(const char* p) {
    if (*p == '*') {
        ++p;
        const char* q = p;
        while (IsDigit(*q)) ++q;
        return (q != p && *q == '$') ? q + 1 : p;
    }
    while (IsDigit(*p)) ++p;
    return p;
}

// The C library prints "%p" as "0x..." (and a null pointer as "(nil)"); the
// library's texts want 16 upper-case hex digits without prefix.  Each "%p"
// with no precision and no length modifier becomes "%.16llX" with the same
// argument position, flags (less '#') and width.  Everything else is copied.
// Returns false when the format has no such conversion.
bool RewritePointerConversions(const char* format, std::string& out) {
    bool changed = false;
    out.clear();
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += "%%";
            ++p;
            continue;
        }
        // Argument position "n$".
        const char* q = p;
        while (IsDigit(*q)) ++q;
        const char* position = (q != p && *q == '$') ? q + 1 : p;
        const char* flags = position;
        const char* width = flags;
        while (IsFlag(*width)) ++width;
        const char* widthEnd = SkipCount(width);
        const char* precisionEnd = widthEnd;
        if (*precisionEnd == '.') precisionEnd = SkipCount(precisionEnd + 1);
        const char* conversion = precisionEnd;
        while (IsLengthModifier(*conversion)) ++conversion;
        if (*conversion == '\0') {  // an unfinished conversion: leave it to the formatter
            out.append(start);
            break;
        }
        if (*conversion == 'p' && precisionEnd == widthEnd && conversion == precisionEnd) {
            out += '%';
            out.append(p, position);
            for (const char* f = flags; f != width; ++f)
                if (*f != '#') out += *f;
            out.append(width, widthEnd);
            out += ".16llX";
            changed = true;
        } else {
            out.append(start, conversion + 1);
        }
        p = conversion + 1;
    }
    return changed;
}

}  // namespace

std::string StringFormatV(const char* format, va_list args) {
    if (format == nullptr) return std::string();
    std::string rewritten;
    if (RewritePointerConversions(format, rewritten)) format = rewritten.c_str();

    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) return std::string();  // the formatter rejected the values

    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string StringFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = StringFormatV(format, args);
    va_end(args);
    return text;
}

}  // namespace util
