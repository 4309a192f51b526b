#pragma once

#include <string>
#include <string_view>

// Checks on XML text from outside (saved states, settings files) before the framework's reader sees it. That
// reader trusts its input: it asserts on text that is not UTF-8, recurses once per level of nesting, and a
// DOCTYPE lets entities expand without end. Each check is one pass over the bytes.
namespace zk
{
// Every byte belongs to a well-formed UTF-8 sequence: no stray continuation byte, overlong form, surrogate or
// code point beyond U+10FFFF.
bool isUtf8(std::string_view text);

// The text with every byte that does not begin a well-formed UTF-8 sequence replaced by U+FFFD.
std::string withValidUtf8(std::string_view text);

// The text (valid UTF-8) holds only what the framework's writer puts into XML, so that its reader reads the
// same elements this check counts, and its elements nest at most maxDepth deep. Allowed: elements with ASCII
// names and quoted attributes, text, the five named entities and character references, comments, CDATA, and
// processing instructions outside the elements (the declaration). Anything else, a DOCTYPE included, is
// refused.
bool isPlainXml(std::string_view text, int maxDepth);
} // namespace zk
