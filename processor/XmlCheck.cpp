#include "XmlCheck.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace zk
{
namespace
{
// The length of the well-formed UTF-8 sequence that starts the bytes, or 0 when none does.
size_t sequenceLength(std::string_view bytes)
{
    const auto byteAt = [bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned lead = byteAt(0);
    if (lead < 0x80) return 1;

    // The second byte's range rules out overlong forms, surrogates and code points beyond U+10FFFF.
    size_t length = 0;
    unsigned low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    }
    else
        return 0;

    if (bytes.size() < length || byteAt(1) < low || byteAt(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byteAt(i) & 0xc0) != 0x80) return 0;
    return length;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the text once from front to back. Where the framework's reader would take a different turn than this
// grammar (a bare '&', an unquoted value, a '<' inside a tag) it may skip text that holds markup, so such
// input is refused rather than guessed at.
class PlainXmlReader
{
public:
    explicit PlainXmlReader(std::string_view t) : text(t) {}

    bool read(int maxDepth)
    {
        int depth = 0;
        while (at < text.size())
        {
            const char c = text[at++];
            if (c == '&')
            {
                if (!reference()) return false;
            }
            else if (c == '<')
            {
                if (take("?"))
                {
                    // Only outside the elements, as the declaration: inside one, the framework's reader goes
                    // round for ever on an instruction followed by text.
                    if (depth > 0 || !skipPast("?>")) return false;
                }
                else if (take("!--"))
                {
                    if (!skipPast("-->")) return false;
                }
                else if (take("![CDATA["))
                {
                    if (!skipPast("]]>")) return false;
                }
                else if (take("/"))
                {
                    if (--depth < 0 || !skipPast(">")) return false;
                }
                else
                {
                    bool empty = false;
                    if (++depth > maxDepth || !tag(empty)) return false;
                    if (empty) --depth;
                }
            }
        }
        return true;
    }

private:
    std::string_view text;
    size_t at = 0;

    char next() const { return at < text.size() ? text[at] : '\0'; }

    bool take(std::string_view s)
    {
        if (text.substr(at, s.size()) != s) return false;
        at += s.size();
        return true;
    }

    bool skipPast(std::string_view end)
    {
        const auto found = text.find(end, at);
        if (found == std::string_view::npos) return false;
        at = found + end.size();
        return true;
    }

    void skipSpace()
    {
        while (isSpace(next())) ++at;
    }

    // The length of the character at the reading point when it lies beyond ASCII and the framework's reader
    // takes it in a name, as a letter or digit by the thread's locale; else 0.
    size_t letterBeyondAscii() const
    {
        if (static_cast<unsigned char>(next()) < 0x80) return 0;
        const size_t length = sequenceLength(text.substr(at));
        if (length == 0) return 0;
        const auto code = *juce::CharPointer_UTF8(text.data() + at);
        return juce::CharacterFunctions::isLetterOrDigit(code) ? length : 0;
    }

    // A name the framework's reader reads whole and its writer would write. In ASCII both take the same
    // characters, so only a name with others builds a string for the writer's rule.
    bool name()
    {
        const size_t start = at;
        bool ascii = true;
        for (;;)
        {
            if (isNameChar(next()))
                ++at;
            else if (const size_t length = letterBeyondAscii())
            {
                at += length;
                ascii = false;
            }
            else
                break;
        }
        if (at == start) return false;
        if (ascii) return isNameStart(text[start]);
        const auto name = text.substr(start, at - start);
        return juce::XmlElement::isValidXmlName(
            juce::String::fromUTF8(name.data(), static_cast<int>(name.size())));
    }

    // After '&': one of the five named entities or a character reference of a valid code point, within the
    // digit counts the framework's reader takes.
    bool reference()
    {
        for (const std::string_view entity : {"amp;", "lt;", "gt;", "quot;", "apos;"})
            if (take(entity)) return true;
        if (!take("#")) return false;
        const bool hex = take("x");
        const int maxDigits = hex ? 8 : 12;
        std::uint64_t code = 0;
        int digits = 0;
        for (int d = digitValue(next(), hex); d >= 0 && digits < maxDigits; d = digitValue(next(), hex))
        {
            code = code * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
            ++digits;
            ++at;
        }
        return digits > 0 && take(";") && code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    }

    // A quoted attribute value, without '<' and with every '&' a reference.
    bool quoted()
    {
        const char quote = next();
        if (quote != '"' && quote != '\'') return false;
        ++at;
        while (at < text.size())
        {
            const char c = text[at++];
            if (c == quote) return true;
            if (c == '<' || (c == '&' && !reference())) return false;
        }
        return false;
    }

    // After '<' of an element: its name, its attributes and its end, "/>" for an empty element.
    bool tag(bool& empty)
    {
        if (!name()) return false;
        for (;;)
        {
            skipSpace();
            if (take("/>"))
            {
                empty = true;
                return true;
            }
            if (take(">")) return true;
            if (!name()) return false;
            skipSpace();
            if (!take("=")) return false;
            skipSpace();
            if (!quoted()) return false;
        }
    }
};
} // namespace

bool isUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();)
    {
        const size_t length = sequenceLength(text.substr(at));
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string withValidUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        const size_t length = sequenceLength(text.substr(at));
        if (length == 0)
        {
            valid += "\xef\xbf\xbd";
            ++at;
        }
        else
        {
            valid += text.substr(at, length);
            at += length;
        }
    }
    return valid;
}

bool isPlainXml(std::string_view text, int maxDepth)
{
    return PlainXmlReader(text).read(maxDepth);
}

Utf8CharacterClasses::Utf8CharacterClasses()
    : utf8(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{})),
      previous(utf8 != locale_t{} ? uselocale(utf8) : locale_t{})
{
}

Utf8CharacterClasses::~Utf8CharacterClasses()
{
    if (utf8 == locale_t{}) return;
    uselocale(previous);
    freelocale(utf8);
}
} // namespace zk
