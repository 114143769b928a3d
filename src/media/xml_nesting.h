#pragma once
// A bound on the nesting of XML text, checked before the text is parsed:
// the XML reader and the tree it builds recurse once per element level, so
// a deep enough document would exhaust the stack.
#include <cstddef>
#include <string_view>

namespace media {

// Deepest element nesting a document may have (real documents use five levels).
inline constexpr std::size_t kMaxXmlNesting = 256;

// False when some element of `text` lies more than `limit` levels deep.
// Skips comments, CDATA sections, processing instructions, declarations and
// quoted attribute values as the reader does; a text that breaks off is
// counted as far as it goes (the reader refuses it anyway).  Never counts
// fewer levels than the reader would open.
bool XmlNestingWithin(std::string_view text, std::size_t limit = kMaxXmlNesting);

}  // namespace media
