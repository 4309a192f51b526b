/*
 * Tests zk::isUtf8, zk::withValidUtf8 and zk::isPlainXml against fixed cases and against what
 * juce's XML writer produces and its reader reads. One UTF-8 table feeds both the validity test
 * and the repair test. Nested and randomly grown trees give texts whose element depth is known, so
 * each limit must pass at the exact depth and fail one below it. The last test stitches fragments
 * at random, and for each text the check accepts, juce's parse may find no element deeper than the
 * limit.
 */
#include "XmlCheck.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace
{
// One table row: a label for the trace, the raw bytes, and whether isUtf8 must accept them.
struct Utf8Case
{
    const char* what;
    std::string bytes;
    bool valid;
};

// The repair test also requires every row marked valid to come back from withValidUtf8 unchanged.
const Utf8Case utf8Cases[] = {
    {"empty", "", true},
    {"ASCII", "<ZELKOR preset=\"3\"/>", true},
    {"two bytes", "\xc3\x85", true},
    {"three bytes", "\xe2\x86\x93", true},
    {"four bytes", "\xf0\x9d\x84\x9e", true},
    {"the last code point", "\xf4\x8f\xbf\xbf", true},
    {"a lead byte before ASCII", "</ZEL\xcbOR>", false},
    {"a continuation byte alone", "a\x80", false},
    {"cut short at the end", "a\xe2\x86", false},
    {"overlong '<' in two bytes", "\xc0\xbc", false},
    {"overlong '<' in three bytes", "\xe0\x80\xbc", false},
    {"overlong in four bytes", "\xf0\x8f\xbf\xbf", false},
    {"a surrogate", "\xed\xa0\x80", false},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
    {"a lead byte no sequence has", "\xf5\x80\x80\x80", false},
    {"0xff", "\xff", false},
};

TEST(IsUtf8, AcceptsWellFormedSequencesOnly)
{
    for (const auto& c : utf8Cases)
    {
        // Labels any failure with the row's description, since the loop otherwise hides which row
        // failed.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zk::isUtf8(c.bytes), c.valid);
    }
}

TEST(IsUtf8, AcceptsEveryCodePointAsTheFrameworkEncodesIt)
{
    // Runs over about 1.1 million values and starts at 1, so code point 0 is not exercised.
    for (juce::juce_wchar code = 1; code <= 0x10ffff; ++code)
    {
        // Surrogates are skipped because the table test expects isUtf8 to refuse them.
        if (code >= 0xd800 && code <= 0xdfff) continue;
        const auto bytes = juce::String::charToString(code).toStdString();
        // FAIL() ends the test at the first refused code point and reports it in hex, rather than
        // logging up to a million failures.
        if (!zk::isUtf8(bytes)) FAIL() << "U+" << std::hex << static_cast<unsigned>(code);
    }
}

TEST(WithValidUtf8, ReplacesEachBadByteAndKeepsTheRest)
{
    for (const auto& c : utf8Cases)
    {
        SCOPED_TRACE(c.what);
        const auto repaired = zk::withValidUtf8(c.bytes);
        // For invalid rows only validity of the result is required here; the two exact repairs are
        // pinned after the loop.
        EXPECT_TRUE(zk::isUtf8(repaired));
        if (c.valid)
        {
            EXPECT_EQ(repaired, c.bytes);
        }
    }
    // The lone lead byte becomes one three-byte replacement sequence, and the ASCII on both sides
    // survives.
    EXPECT_EQ(zk::withValidUtf8("</ZEL\xcbOR>"), "</ZEL\xef\xbf\xbdOR>");
    // The cut-short sequence leaves two bad bytes, and each gets its own replacement, so the
    // result holds the same sequence twice.
    EXPECT_EQ(zk::withValidUtf8("a\xe2\x86"), "a\xef\xbf\xbd\xef\xbf\xbd");
}

// Builds a text whose depth is exactly the argument: nestedText(3) gives "<a><a><a></a></a></a>".
std::string nestedText(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return text;
}

TEST(IsPlainXml, CountsEveryLevelOfNesting)
{
    // At 30000 levels the text is 7 × 30000 = 210000 bytes.
    for (const int depth : {1, 2, 4, 8, 30000})
    {
        SCOPED_TRACE(testing::Message() << depth << " deep");
        const auto text = nestedText(depth);
        EXPECT_TRUE(zk::isPlainXml(text, depth));
        // The second argument is the deepest nesting allowed, so the exact depth passes and one
        // less fails.
        EXPECT_FALSE(zk::isPlainXml(text, depth - 1));
    }
    // Siblings do not add depth: r holds three a elements, all at level 2.
    EXPECT_TRUE(zk::isPlainXml("<r><a/><a x='1'/><a></a></r>", 2)) << "siblings and empty elements";
}

// What the framework's reader passes over without making elements of it does not count; anything where
// that reader could take a different turn than the check is refused.
TEST(IsPlainXml, RefusesWhatTheFrameworksWriterNeverWrites)
{
    const struct
    {
        const char* what;
        const char* text;
        bool plain;
    } cases[] = {
        {"declaration, comment and CDATA holding tags",
         "<?xml version=\"1.0\"?><!--<a><a>--><?p <a><a>?><r><!--<a><a>--><![CDATA[<a><a>]]></r>", true},
        {"an instruction inside an element", "<r><?p?>text</r>", false},
        {"entities and references", "<r v=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x1F600;\">&amp;&#65;</r>", true},
        {"single quotes and spaces around '='", "<r v = 'a\"b' w='x' />", true},
        {"a DOCTYPE", "<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>", false},
        {"an unknown entity", "<r>&a;</r>", false},
        {"a bare '&'", "<r>a & b</r>", false},
        {"'&' without ';'", "<r v=\"&amp\"/>", false},
        {"a reference swallowing a quote", "<r><a b=\"&#x\"></a>\"><a b=\"&#x\"></a>\"></r>", false},
        {"a reference swallowing a tag", "<r>&#1<a>;</r>", false},
        {"reference to 0", "<r>&#0;</r>", false},
        {"reference to a surrogate", "<r>&#xd800;</r>", false},
        {"reference beyond U+10FFFF", "<r>&#x110000;</r>", false},
        {"more digits than the reader takes", "<r>&#0000000000065;</r>", false},
        {"a reference without digits", "<r>&#x;</r>", false},
        {"an unquoted value", "<r a=1><a/></r>", false},
        {"an attribute without a value", "<r a><a/></r>", false},
        {"'<' in a value", "<r a=\"<a>\"/>", false},
        {"a comment inside a tag", "<r <!-- --> a=\"1\"/>", false},
        {"a space after '<'", "< r/>", false},
        {"a name starting with a digit", "<1r/>", false},
        {"a letter outside ASCII in a name, in the C locale", "<r\xc3\x85/>", false},
        {"'/' not followed by '>'", "<r / >", false},
        {"a close tag beyond the root", "<r></r></r>", false},
        {"an unterminated comment", "<r><!-- </r>", false},
        {"an unterminated CDATA", "<r><![CDATA[ </r>", false},
        {"an unterminated close tag", "<r></r", false},
        {"a tag cut short", "<r a=\"1\"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A limit of 4 exceeds every case's nesting, so only the structure decides the result.
        EXPECT_EQ(zk::isPlainXml(c.text, 4), c.plain);
    }
}

// Random trees with values and texts full of characters that must be escaped, written by the framework in
// its single-line form (as states are; it cannot write text elements on one line) and in its indented one
// (as settings files are): each is plain XML exactly as deep as the tree.
TEST(IsPlainXml, AcceptsWhatTheFrameworksWriterWritesAtItsExactDepth)
{
    // A fixed seed makes every run build the same trees, so a failure repeats.
    std::mt19937 random(7);
    const auto randomText = [&random]
    {
        // The pool mixes characters the writer must escape, a tab, a newline, control character 1,
        // and characters beyond ASCII up to one above U+FFFF.
        const juce::juce_wchar pool[] = {'a',  ' ',  '&', '<',  '>',    '"',    '\'',
                                         '\t', '\n', 1,   0xc5, 0x2193, 0x1f600};
        juce::String text;
        for (auto i = random() % 8; i > 0; --i)
            text += juce::String::charToString(pool[random() % std::size(pool)]);
        return text;
    };
    // Returns the subtree's element depth: 1 for a childless element, plus one per element level
    // below. Text elements add nothing, and levelsLeft caps the result.
    std::function<int(juce::XmlElement&, int, bool)> grow =
        [&](juce::XmlElement& element, int levelsLeft, bool texts)
    {
        // Counting down from a gives distinct names v2 and v1 when a is 2.
        for (auto a = random() % 3; a > 0; --a) element.setAttribute("v" + juce::String(a), randomText());
        int depth = 1;
        // Up to three children, and none once only one level remains.
        for (auto c = levelsLeft > 1 ? random() % 4 : 0; c > 0; --c)
        {
            if (texts && random() % 3 == 0)
                element.addTextElement(randomText());
            else
                depth = std::max(depth, 1 + grow(*element.createNewChildElement("E_" + juce::String(c)),
                                                 levelsLeft - 1, texts));
        }
        return depth;
    };
    for (int round = 0; round < 300; ++round)
    {
        const bool singleLine = round % 2 == 0;
        juce::XmlElement root("ROOT");
        // Asks for 1 to 6 levels, but random child counts of zero can make the real depth smaller,
        // so the returned depth is used.
        const int depth = grow(root, 1 + static_cast<int>(random() % 6), !singleLine);
        const auto format =
            singleLine ? juce::XmlElement::TextFormat().singleLine() : juce::XmlElement::TextFormat();
        const auto text = root.toString(format).toStdString();
        SCOPED_TRACE(text);
        // The ASSERTs end the test at the first bad round, with the text in the trace.
        ASSERT_TRUE(zk::isUtf8(text));
        ASSERT_TRUE(zk::isPlainXml(text, depth));
        ASSERT_FALSE(zk::isPlainXml(text, depth - 1));
    }
}

// Counts element levels and skips text elements: for <r><a>t</a></r> the text gives 0, a gives 1,
// and r gives 2.
int depthOf(const juce::XmlElement& element)
{
    int depth = 0;
    for (const auto* child : element.getChildIterator()) depth = std::max(depth, depthOf(*child));
    return depth + (element.isTextElement() ? 0 : 1);
}

// Passes the byte count explicitly instead of relying on a terminator.
std::unique_ptr<juce::XmlElement> parsed(const std::string& text)
{
    return juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

// The framework writes any name XML allows, and its reader takes a character beyond ASCII in a name where the
// thread's locale calls it a letter or digit: in C.UTF-8 such names are read at the depth the check counts,
// and in the C locale, where the reader fails on them, the check refuses them too.
TEST(IsPlainXml, TakesNamesBeyondAsciiWhereTheFrameworksReaderDoes)
{
    const struct
    {
        const char* what;
        const char* tag;
        const char* attribute;
    } names[] = {
        {"Swedish", "\xc3\x96", "niv\xc3\xa5"},
        {"Swedish, a letter last", "\xc3\x85TERST\xc3\x85", "\xc3\xa5r"},
        {"Greek after a digit", "x2\xce\xbb", "\xce\xa9"},
        {"Japanese", "\xe9\x9f\xb3\xe8\x89\xb2", "\xe9\xab\x98\xe3\x81\x95"},
        {"four bytes", "\xf0\x9d\x90\x80", "x\xf0\x9d\x90\x80"},
    };
    for (const auto& n : names)
    {
        SCOPED_TRACE(n.what);
        const auto tag = juce::String::fromUTF8(n.tag);
        // The tag is used for the root and its child, and inside a grandchild named "a" plus the
        // tag, which holds a text, so the tree is 3 elements deep.
        juce::XmlElement root{tag};
        root.setAttribute(juce::Identifier(juce::String::fromUTF8(n.attribute)), "1");
        root.createNewChildElement(tag)->createNewChildElement("a" + tag)->addTextElement(tag);
        const auto text = root.toString().toStdString();
        SCOPED_TRACE(text);
        {
            // While this object lives, the check must accept at depth 3 and juce must read depth
            // 3. It is destroyed at the end of the block.
            const zk::Utf8CharacterClasses utf8;
            EXPECT_TRUE(zk::isPlainXml(text, 3));
            EXPECT_FALSE(zk::isPlainXml(text, 2));
            const auto xml = parsed(text);
            ASSERT_NE(xml, nullptr);
            EXPECT_EQ(depthOf(*xml), 3);
        }
        // Without the object, the check and the reader must agree: the check refuses and the parse
        // returns null.
        EXPECT_FALSE(zk::isPlainXml(text, 3));
        EXPECT_EQ(parsed(text), nullptr);
    }

    // Names the writer never writes stay refused, whether the reader takes them or fails on them.
    const struct
    {
        const char* what;
        const char* text;
    } refused[] = {
        {"a digit first", "<1\xc3\x96/>"},
        {"a feminine ordinal, no letter to the writer", "<\xc2\xaa/>"},
        {"a middle dot, no letter to the reader", "<r a\xc2\xb7z=\"1\"/>"},
        {"a combining accent", "<e\xcc\x81/>"},
        {"an ideographic space in a tag", "<\xc3\x96\xe3\x80\x80z=\"1\"/>"},
        {"a non-breaking space after a name", "<\xc3\x96\xc2\xa0/>"},
    };
    // Kept alive for every refusal, so these are refused for their names, not for the character
    // classes in force.
    const zk::Utf8CharacterClasses utf8;
    for (const auto& r : refused)
    {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(zk::isPlainXml(r.text, 4));
    }
}

// Texts stitched from the pieces where a reader can lose its place: whenever the check lets one through, the
// framework's reader finds no element deeper than the check counted.
TEST(IsPlainXml, NeverCountsShallowerThanTheFrameworksReaderReads)
{
    // Fragments include half-open attribute values, references with no ';', and unterminated
    // comments, instructions and CDATA.
    const char* pieces[] = {"<a>",       "</a>", "<a/>", "<a b=\"", "<a b='", "\"",   "'",   "\">", "'>",
                            "&#x",       "&#1",  ";",    "&amp;",   "&a",     "<!--", "-->", "<?",  "?>",
                            "<![CDATA[", "]]>",  "=",    ">",       "/>",     "<",    "&",   " ",   "x"};
    std::mt19937 random(11);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round)
    {
        std::string text = "<r>";
        for (auto n = 1 + random() % 30; n > 0; --n) text += pieces[random() % std::size(pieces)];
        text += "</r>";
        // A limit of 2 allows r and one level of a inside it.
        if (!zk::isPlainXml(text, 2)) continue;
        ++accepted;
        const auto xml = juce::parseXML(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
        // Texts the reader rejects outright prove nothing here; only accepted texts that parse are
        // held to the limit.
        if (xml != nullptr)
        {
            ASSERT_LE(depthOf(*xml), 2) << text;
        }
    }
    // Guards against a mix so hostile that almost nothing passes the check, which would leave the
    // depth assertion untested.
    EXPECT_GT(accepted, 500) << "too few texts got through to show anything";
}
} // namespace
