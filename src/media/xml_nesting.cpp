#include "media/xml_nesting.h"

namespace media {

namespace {

// Position just after the first `end` at or after pos; npos when there is none.
std::size_t After(std::string_view text, std::size_t pos, std::string_view end) {
    const std::size_t at = text.find(end, pos);
    return at == std::string_view::npos ? at : at + end.size();
}

// Position just after the '>' that closes a start or end tag opened at pos,
// stepping over quoted attribute values; npos when the text ends first.
std::size_t AfterTag(std::string_view text, std::size_t pos, bool& selfClosing) {
    char quote = 0;
    for (std::size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            selfClosing = i > pos && text[i - 1] == '/';
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Position after a declaration such as <!DOCTYPE ... [ ... ]>, whose
// bracketed part may hold '>'.
std::size_t AfterDeclaration(std::string_view text, std::size_t pos) {
    int brackets = 0;
    for (std::size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            if (brackets > 0) --brackets;
        } else if (c == '>' && brackets == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

bool XmlNestingWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        // The character after '<' tells the kind of markup; only "<!" needs
        // a longer look.
        const char kind = pos + 1 < text.size() ? text[pos + 1] : '\0';
        if (kind == '!') {
            if (text.compare(pos, 4, "<!--") == 0) {
                pos = After(text, pos + 4, "-->");
            } else if (text.compare(pos, 9, "<![CDATA[") == 0) {
                pos = After(text, pos + 9, "]]>");
            } else {
                pos = AfterDeclaration(text, pos + 2);
            }
        } else if (kind == '?') {
            pos = After(text, pos + 2, "?>");
        } else if (kind == '/') {
            bool ignored = false;
            pos = AfterTag(text, pos + 2, ignored);
            if (depth > 0) --depth;
        } else {
            // A start tag opens a level even before its '>' is found.
            if (++depth > limit) return false;
            bool selfClosing = false;
            pos = AfterTag(text, pos + 1, selfClosing);
            if (selfClosing) --depth;
        }
        if (pos == std::string_view::npos) return true;
    }
    return true;
}

}  // namespace media
