#pragma once

#include <string>
#include <string_view>

#include <locale.h>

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
// same elements this check counts, and its elements nest at most maxDepth deep. Allowed: elements and
// quoted attributes with names as the writer writes them and the reader takes them (beyond ASCII, letters
// and digits by the thread's locale), text, the five named entities and character references, comments,
// CDATA, and processing instructions outside the elements (the declaration). Anything else, a DOCTYPE
// included, is refused.
bool isPlainXml(std::string_view text, int maxDepth);

// While one lives, the calling thread tells letters from other characters as the C.UTF-8 locale does. The
// framework's XML reader asks the thread's locale whether a character beyond ASCII may stand in a name, and
// the C locale, the program's own, says no to every one. Where the system lacks C.UTF-8 nothing changes.
class Utf8CharacterClasses
{
public:
    Utf8CharacterClasses();
    ~Utf8CharacterClasses();
    Utf8CharacterClasses(const Utf8CharacterClasses&) = delete;
    Utf8CharacterClasses& operator=(const Utf8CharacterClasses&) = delete;

private:
    locale_t utf8;
    locale_t previous;
};
} // namespace zk
