/*
 * Converts between narrow and wide text, with one strict UTF-8 decoder behind both validation and
 * decoding. Text the decoder refuses takes a fallback: ToUtf8 and Utf8ToWide ask the platform
 * layer to decode a code page, while Utf8ToWideWithFallback replaces the bytes outside ASCII
 * itself. ToUtf8 brings code page text to UTF-8 by way of a wide string and WideToUtf8. No state
 * is kept here between calls.
 */
#include "util/text_convert.h"

#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "platform/platform.h"

namespace util {

namespace {

// Wide strings are UTF-16 where wchar_t has 16 bits (Windows), else UTF-32.
constexpr bool kUtf16 = sizeof(wchar_t) == 2;

void AppendCodePoint(std::wstring& out, char32_t cp) {
    if (kUtf16 && cp >= 0x10000) {
        // A surrogate pair carries 20 bits, ten in each half: U+1F600 leaves 0xF600, which gives
        // D83D and DE00.
        cp -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(cp));
    }
}

// Decodes well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).  When out is given, the code points are appended to it.
bool DecodeUtf8(const unsigned char* p, std::size_t n, std::wstring* out) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            if (out) out->push_back(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        std::size_t extra;
        char32_t cp;
        char32_t min;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, cp = lead & 0x1F, min = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = lead & 0x0F, min = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = lead & 0x07, min = 0x10000;
        } else {
            return false;  // a continuation byte, C0/C1 or F5..FF as lead
        }
        // The sequence needs extra bytes after its lead; checking first keeps the loop below from
        // reading past n.
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The lead byte alone doesn't rule these out: E0 80 80 decodes to 0, below its min of
        // 0x800, and F4 90 80 80 to 0x110000. On failure, out keeps the code points appended so
        // far.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (out) AppendCodePoint(*out, cp);
        i += extra + 1;
    }
    return true;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    return DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr);
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // As unsigned: a 16-bit wchar_t is unsigned, a 32-bit one is signed.
        char32_t cp = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i]));
        if (kUtf16 && cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[i + 1]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Reverses the split in AppendCodePoint: D83D DE00 gives 0x10000 + 0xF400 + 0x200
                // = 0x1F600. The extra ++i skips the low half, which would otherwise be written
                // again as U+FFFD.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // A surrogate still here has no partner. Replacing it keeps the output well-formed, so
        // IsValidUtf8 accepts it.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;  // not a code point
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Three bytes hold 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::string ToUtf8(const char* text) {
    if (text == nullptr) return std::string();
    const std::string bytes(text);
    // UTF-8 is tried first because code page text with bytes above 0x7F seldom happens to be
    // well-formed UTF-8.
    if (IsValidUtf8(bytes)) return bytes;
    std::wstring wide;
    if (platform::DecodeCodePage(platform::CodePageName(), bytes, wide)) return WideToUtf8(wide);
    return bytes;
}

std::wstring Utf8ToWide(const char* text) {
    if (text == nullptr) return std::wstring();
    const std::size_t n = std::strlen(text);
    std::wstring wide;
    if (DecodeUtf8(reinterpret_cast<const unsigned char*>(text), n, &wide)) return wide;
    const std::string codePage = platform::FileCodePageName();
    if (platform::DecodeCodePage(codePage, std::string(text, n), wide)) return wide;
    throw std::runtime_error("text is neither UTF-8 nor in code page " + codePage);
}

std::wstring Utf8ToWideWithFallback(const std::string& text, const std::wstring& replacement) {
    std::wstring wide;
    if (DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &wide)) return wide;
    // Drops the prefix decoded before the bad byte; otherwise "a" followed by FF would yield "a"
    // twice.
    wide.clear();
    // The replacement goes in once per byte, not per character, so a two-byte sequence in a
    // rejected text yields two of them.
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            wide.push_back(static_cast<wchar_t>(byte));
        else
            wide += replacement;
    }
    return wide;
}

}  // namespace util
