// Code pages through the Win32 conversions, by Windows code-page number.
#include <windows.h>

#include <climits>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace win {
namespace {

static_assert(sizeof(wchar_t) == 2, "wide strings must hold UTF-16 code units");

// The Win32 conversions take int lengths.
bool FitsInt(std::size_t n) { return n <= static_cast<std::size_t>(INT_MAX); }

// MultiByteToWideChar into out; false when the conversion fails.
bool ToWide(unsigned codePage, DWORD flags, const std::string& text, std::wstring& out) {
    out.clear();
    if (text.empty()) return true;
    if (!FitsInt(text.size())) return false;
    const int length = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return ::MultiByteToWideChar(codePage, flags, text.data(), length, &out[0], n) == n;
}

// WideCharToMultiByte into out; false when the conversion fails.
bool FromWide(unsigned codePage, DWORD flags, const std::wstring& text, const char* defaultChar, std::string& out) {
    out.clear();
    if (text.empty()) return true;
    if (!FitsInt(text.size())) return false;
    const int length = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(codePage, flags, text.data(), length, nullptr, 0, defaultChar, nullptr);
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return ::WideCharToMultiByte(codePage, flags, text.data(), length, &out[0], n, defaultChar, nullptr) == n;
}

// The number of a code-page name: "UTF-8", or "CP" and decimal digits.
bool CodePageNumber(const std::string& name, unsigned& number) {
    if (name == "UTF-8") {
        number = CP_UTF8;
        return true;
    }
    if (name.size() < 3 || name.size() > 7 || name.compare(0, 2, "CP") != 0) return false;
    unsigned n = 0;
    for (std::size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        n = n * 10 + static_cast<unsigned>(name[i] - '0');
    }
    number = n;
    return n != 0;
}

std::string CodePageText(unsigned number) { return "CP" + std::to_string(number); }

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
    std::wstring wide;
    return ToWide(CP_UTF8, 0, text, wide) ? wide : std::wstring();
}

std::string Utf8FromWide(const std::wstring& text) {
    std::string narrow;
    return FromWide(CP_UTF8, 0, text, nullptr, narrow) ? narrow : std::string();
}

unsigned FileCodePage() { return ::AreFileApisANSI() ? ::GetACP() : ::GetOEMCP(); }

std::wstring WideFromCodePage(unsigned codePage, const std::string& text) {
    std::wstring wide;
    return ToWide(codePage, 0, text, wide) ? wide : std::wstring();
}

std::string CodePageFromWide(unsigned codePage, const std::wstring& text) {
    std::string narrow;
    // UTF-8 holds every character and takes neither flags nor a default.
    if (codePage == CP_UTF8) return FromWide(codePage, 0, text, nullptr, narrow) ? narrow : std::string();
    if (FromWide(codePage, WC_NO_BEST_FIT_CHARS, text, "?", narrow)) return narrow;
    // A few code pages (the ISO-2022 family, for one) take no flags at all.
    return FromWide(codePage, 0, text, nullptr, narrow) ? narrow : std::string();
}

}  // namespace win

std::string CodePageName() { return win::CodePageText(::GetACP()); }

std::string FileCodePageName() { return win::CodePageText(win::FileCodePage()); }

bool DecodeCodePage(const std::string& codePage, const std::string& text, std::wstring& out) {
    unsigned number = 0;
    if (!win::CodePageNumber(codePage, number) || !::IsValidCodePage(number)) return false;
    if (win::ToWide(number, MB_ERR_INVALID_CHARS, text, out)) return true;
    // Code pages that do not check their input take no flags either.
    return ::GetLastError() == ERROR_INVALID_FLAGS && win::ToWide(number, 0, text, out);
}

}  // namespace platform
