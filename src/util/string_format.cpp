#include "util/string_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace util {

namespace {

// Formats that use neither argument positions ("%2$s") nor "%p" go to the C
// library's vsnprintf as they are.  The others are formatted here, one
// conversion at a time: not every C runtime knows argument positions (the
// C99 printf of mingw-w64 does not), and a pointer is printed as 16
// upper-case hex digits whatever the width of long.

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'' || c == 'I'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLengthModifier(char c) {
    return c == 'h' || c == 'l' || c == 'L' || c == 'q' || c == 'j' || c == 'z' || c == 'Z' || c == 't';
}

// How a value is read from the argument list.
enum class ArgType {
    kUnused,
    kInt,
    kLong,
    kLongLong,
    kIntMax,
    kSize,
    kPtrdiff,
    kDouble,
    kLongDouble,
    kText,
    kWideText,
    kPointer
};

union ArgValue {
    int i;
    long l;
    long long ll;
    std::intmax_t j;
    std::size_t z;
    std::ptrdiff_t t;
    double d;
    long double ld;
    const char* s;
    const wchar_t* ws;
    const void* p;
};

// A count ("*" or "*n$") of a conversion, or a number written in it.
struct Count {
    bool fromArgument = false;
    int argument = 0;  // 1-based, when fromArgument
    std::string digits;
};

struct Conversion {
    std::size_t literalBegin = 0;  // the literal text before the conversion, as
    std::size_t literalEnd = 0;    // offsets into the format; literalEnd is the "%"
    int argument = 0;              // 1-based argument number of the value
    std::string flags;
    Count width;
    bool hasPrecision = false;
    Count precision;
    std::string length;
    char conversion = 0;
};

struct ParsedFormat {
    std::vector<Conversion> conversions;
    std::size_t tail = 0;  // where the text after the last conversion starts
    bool positional = false;
    bool pointer = false;
    bool valid = true;   // false: an unfinished conversion
    bool mixed = false;  // positions beside arguments taken in turn
};

// Argument positions above this are not formatted here (glibc allows 4096).
constexpr int kMaxPosition = 4096;

// Reads "n$" at p when it is there; 0 otherwise.
int ReadPosition(const char*& p) {
    const char* q = p;
    int n = 0;
    while (IsDigit(*q) && n <= kMaxPosition) n = n * 10 + (*q++ - '0');
    if (q == p || *q != '$' || n == 0 || n > kMaxPosition) return 0;
    p = q + 1;
    return n;
}

// Reads a width or precision at p.  next numbers the arguments taken in turn.
Count ReadCount(const char*& p, int& next, ParsedFormat& parsed) {
    Count count;
    if (*p == '*') {
        ++p;
        count.fromArgument = true;
        count.argument = ReadPosition(p);
        if (count.argument != 0)
            parsed.positional = true;
        else
            count.argument = ++next;
        return count;
    }
    while (IsDigit(*p)) count.digits += *p++;
    return count;
}

ArgType TypeOf(const std::string& length, char conversion) {
    switch (conversion) {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (length.empty() || length == "h" || length == "hh") return ArgType::kInt;
            if (length == "l") return ArgType::kLong;
            if (length == "ll" || length == "q" || length == "L") return ArgType::kLongLong;
            if (length == "j") return ArgType::kIntMax;
            if (length == "z" || length == "Z") return ArgType::kSize;
            if (length == "t") return ArgType::kPtrdiff;
            return ArgType::kUnused;
        case 'c':
            return ArgType::kInt;  // also "%lc": wint_t is promoted to int
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            return length == "L" ? ArgType::kLongDouble : ArgType::kDouble;
        case 's':
            return length == "l" ? ArgType::kWideText : ArgType::kText;
        case 'p':
            return ArgType::kPointer;
        default:
            return ArgType::kUnused;  // "%n" and unknown conversions are not formatted here
    }
}

ParsedFormat Parse(const char* format) {
    ParsedFormat parsed;
    int next = 0;
    bool sequential = false;
    std::size_t literalBegin = 0;
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        Conversion c;
        c.literalBegin = literalBegin;
        c.literalEnd = static_cast<std::size_t>(p - format);
        ++p;
        c.argument = ReadPosition(p);
        while (IsFlag(*p)) c.flags += *p++;
        c.width = ReadCount(p, next, parsed);
        if (*p == '.') {
            ++p;
            c.hasPrecision = true;
            c.precision = ReadCount(p, next, parsed);
        }
        while (IsLengthModifier(*p)) c.length += *p++;
        if (*p == '\0') {  // an unfinished conversion
            parsed.valid = false;
            break;
        }
        c.conversion = *p++;
        if (c.argument != 0)
            parsed.positional = true;
        else {
            c.argument = ++next;
            sequential = true;
        }
        if (c.conversion == 'p') parsed.pointer = true;
        parsed.conversions.push_back(c);
        literalBegin = static_cast<std::size_t>(p - format);
    }
    parsed.tail = literalBegin;
    // Positions are all or nothing; "*" without a position counts as taken in turn.
    parsed.mixed = parsed.positional && (sequential || next != 0);
    return parsed;
}

// The text from the C library's vsnprintf, exactly its length.
std::string FormatWithLibrary(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) return std::string();  // the formatter rejected the values

    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// Appends one conversion formatted by the C library; spec has no position
// and no "*".  False when the C library rejects it.
template <typename T>
bool AppendFormatted(std::string& out, const std::string& spec, T value) {
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n < 0) return false;
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(&out[at], static_cast<std::size_t>(n) + 1, spec.c_str(), value);
    out.resize(at + static_cast<std::size_t>(n));
    return true;
}

bool AppendValue(std::string& out, const std::string& spec, ArgType type, const ArgValue& v) {
    switch (type) {
        case ArgType::kInt:
            return AppendFormatted(out, spec, v.i);
        case ArgType::kLong:
            return AppendFormatted(out, spec, v.l);
        case ArgType::kLongLong:
            return AppendFormatted(out, spec, v.ll);
        case ArgType::kIntMax:
            return AppendFormatted(out, spec, v.j);
        case ArgType::kSize:
            return AppendFormatted(out, spec, v.z);
        case ArgType::kPtrdiff:
            return AppendFormatted(out, spec, v.t);
        case ArgType::kDouble:
            return AppendFormatted(out, spec, v.d);
        case ArgType::kLongDouble:
            return AppendFormatted(out, spec, v.ld);
        case ArgType::kText:
            return AppendFormatted(out, spec, v.s);
        case ArgType::kWideText:
            return AppendFormatted(out, spec, v.ws);
        case ArgType::kPointer:
            return AppendFormatted(out, spec, v.p);
        case ArgType::kUnused:
            break;
    }
    return false;
}

// Literal text of the format, "%%" written as "%".
void AppendLiteral(std::string& out, const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p) {
        out += *p;
        if (*p == '%') ++p;
    }
}

// Records the type argument n is read as; false when it is read as two types.
bool NoteType(std::vector<ArgType>& types, int n, ArgType type) {
    if (type == ArgType::kUnused) return false;
    if (types.size() <= static_cast<std::size_t>(n)) types.resize(static_cast<std::size_t>(n) + 1, ArgType::kUnused);
    ArgType& slot = types[static_cast<std::size_t>(n)];
    if (slot != ArgType::kUnused && slot != type) return false;
    slot = type;
    return true;
}

// The text of a width or precision; a width from the arguments that is
// negative means "-" and its size, a precision that is negative none at all.
std::string CountText(const Count& count, const std::vector<ArgValue>& values, bool isWidth, std::string& flags) {
    if (!count.fromArgument) return count.digits;
    long long n = values[static_cast<std::size_t>(count.argument)].i;
    if (n < 0) {
        if (!isWidth) return std::string();
        flags += '-';
        n = -n;
    }
    return std::to_string(n);
}

// Formats a format with argument positions or pointers, one conversion at a
// time.  "" when the format leaves an argument out, reads one argument as two types, or has a
// conversion that is not formatted here.
std::string FormatHere(const char* format, const ParsedFormat& parsed, va_list args) {
    std::vector<ArgType> types(1, ArgType::kUnused);
    for (const Conversion& c : parsed.conversions) {
        if (!NoteType(types, c.argument, TypeOf(c.length, c.conversion))) return std::string();
        if (c.width.fromArgument && !NoteType(types, c.width.argument, ArgType::kInt)) return std::string();
        if (c.hasPrecision && c.precision.fromArgument && !NoteType(types, c.precision.argument, ArgType::kInt))
            return std::string();
    }
    std::vector<ArgValue> values(types.size());
    for (std::size_t n = 1; n < types.size(); ++n) {
        ArgValue& v = values[n];
        switch (types[n]) {
            case ArgType::kInt:
                v.i = va_arg(args, int);
                break;
            case ArgType::kLong:
                v.l = va_arg(args, long);
                break;
            case ArgType::kLongLong:
                v.ll = va_arg(args, long long);
                break;
            case ArgType::kIntMax:
                v.j = va_arg(args, std::intmax_t);
                break;
            case ArgType::kSize:
                v.z = va_arg(args, std::size_t);
                break;
            case ArgType::kPtrdiff:
                v.t = va_arg(args, std::ptrdiff_t);
                break;
            case ArgType::kDouble:
                v.d = va_arg(args, double);
                break;
            case ArgType::kLongDouble:
                v.ld = va_arg(args, long double);
                break;
            case ArgType::kText:
                v.s = va_arg(args, const char*);
                break;
            case ArgType::kWideText:
                v.ws = va_arg(args, const wchar_t*);
                break;
            case ArgType::kPointer:
                v.p = va_arg(args, const void*);
                break;
            case ArgType::kUnused:
                return std::string();  // its type is unknown, so are those after it
        }
    }

    std::string out;
    for (const Conversion& c : parsed.conversions) {
        AppendLiteral(out, format + c.literalBegin, format + c.literalEnd);
        std::string flags = c.flags;
        const std::string width = CountText(c.width, values, true, flags);
        const ArgValue& value = values[static_cast<std::size_t>(c.argument)];
        bool ok;
        if (c.conversion == 'p' && !c.hasPrecision && c.length.empty()) {
            std::string spec = "%";
            for (const char f : flags)
                if (f != '#') spec += f;
            spec += width + ".16llX";
            ok = AppendFormatted(out, spec, static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(value.p)));
        } else {
            std::string precision;
            if (c.hasPrecision) {
                const std::string digits = CountText(c.precision, values, false, flags);
                if (!c.precision.fromArgument || !digits.empty()) precision = "." + digits;
            }
            ok = AppendValue(out, "%" + flags + width + precision + c.length + c.conversion,
                             types[static_cast<std::size_t>(c.argument)], value);
        }
        if (!ok) return std::string();
    }
    AppendLiteral(out, format + parsed.tail, format + std::strlen(format));
    return out;
}

}  // namespace

std::string StringFormatV(const char* format, va_list args) {
    if (format == nullptr) return std::string();
    const ParsedFormat parsed = Parse(format);
    if (parsed.mixed) return std::string();
    std::string text = (parsed.valid && (parsed.positional || parsed.pointer)) ? FormatHere(format, parsed, args)
                                                                               : FormatWithLibrary(format, args);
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
