// Code-page decoding through iconv.  Only explicit code-page names are passed
// to iconv_open, so nothing here depends on the process's locale.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace platform {
namespace {

// std::wstring holds UTF-32 code points in the machine's byte order.
static_assert(sizeof(wchar_t) == 4, "wide strings must hold UTF-32 code points");
constexpr const char* kWideCode = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? "UTF-32LE" : "UTF-32BE";

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (ok()) iconv_close(cd_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

bool DecodeCodePage(const std::string& codePage, const std::string& text, std::wstring& out) {
    out.clear();
    IconvHandle cd(kWideCode, codePage.c_str());
    if (!cd.ok()) return false;
    if (text.empty()) return true;

    std::vector<char> input(text.begin(), text.end());
    char* in = input.data();
    std::size_t inLeft = input.size();
    // One code point per byte is enough for most code pages; grow on E2BIG.
    std::vector<wchar_t> output(input.size() + 4);
    std::size_t produced = 0;  // bytes written to output
    bool flushing = false;
    for (;;) {
        char* outPtr = reinterpret_cast<char*>(output.data()) + produced;
        std::size_t outLeft = output.size() * sizeof(wchar_t) - produced;
        std::size_t rc = flushing ? iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft)
                                  : iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        produced = output.size() * sizeof(wchar_t) - outLeft;
        if (rc != static_cast<std::size_t>(-1)) {
            if (flushing) break;
            flushing = true;  // write out any pending shift state
            continue;
        }
        if (errno != E2BIG) return false;  // EILSEQ or EINVAL: not text of this code page
        output.resize(output.size() * 2);
    }
    out.assign(output.data(), produced / sizeof(wchar_t));
    return true;
}

}  // namespace platform
