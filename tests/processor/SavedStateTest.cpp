/*
 * Tests how ZelkorProcessor saves and restores its state: the binary wrapper around single-line
 * XML, a full round trip of an edited preset, that the host is told every restored value, and that
 * damaged, hostile or out-of-range states either change nothing or restore only finite values
 * within range. States start from a Source processor and are then altered as raw bytes, as XML
 * text or as a parsed XmlElement, each helper wrapping the result again in the binary form. Each
 * CorruptState case names an input and states whether the target must stay as it was or take the
 * source's values, and which values differ from the source's.
 */
#include "OfflineRender.h"
#include "ParameterLayout.h"
#include "ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

using testing_zk::plain;
using testing_zk::setPlain;

namespace
{
// Reads four bytes at offset as a little-endian unsigned number, whatever the machine's byte
// order; the caller must make sure offset + 4 lies within the block.
uint32_t littleEndianAt(const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const uint8_t*>(block.getData()) + offset;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// The inverse of littleEndianAt: overwrites four bytes at offset, lowest byte first, so a test can
// forge the length field.
void putLittleEndian(juce::MemoryBlock& block, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i) block[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

juce::String xmlTextOf(const juce::MemoryBlock& block)
{
    // The text starts after the 4-byte magic and the 4-byte length and runs for exactly the stored
    // length, so the trailing zero byte is left out.
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8,
                                  static_cast<int>(littleEndianAt(block, 4)));
}

// The binary form around any bytes: magic, length, the bytes, zero byte.
juce::MemoryBlock binaryOf(std::string_view text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    // writeInt writes little-endian, like the length after it, so these are the same four bytes
    // the framework puts at the start of a state.
    out.writeInt(0x21324356);
    // The length counts only the text, not the trailing zero, so a state with n bytes of text is n
    // + 9 bytes long.
    out.writeInt(static_cast<int>(text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    // Flushing trims the external block to what was written, so it ends exactly at the zero byte.
    out.flush();
    return block;
}

juce::MemoryBlock stateOf(ZelkorProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// The saved source: preset 30 with hand edits, so restored values differ from both the target's own values
// and the layout's defaults.
struct Source
{
    Source()
    {
        // The preset is applied first and then edited, so the saved preset index is 30 while the
        // values differ from preset 30's own; a restore that reapplied the preset instead of
        // reading the values would fail.
        processor.applyPreset(30);
        setPlain(processor, "r1_klang", 0.9f);
        setPlain(processor, "r2_steg", 3);
        setPlain(processor, "skala", 4);
        setPlain(processor, "keys", 1);
        setPlain(processor, "volym", -7.5f);
        setPlain(processor, "harda", 1);
    }
    ZelkorProcessor processor;
};

// A saved state with its XML changed by `edit`.
juce::MemoryBlock edited(const juce::MemoryBlock& saved, const std::function<void(juce::XmlElement&)>& edit)
{
    // Callers only pass states a processor has just written, which always parse, so the result is
    // used without a null check.
    auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    edit(*xml);
    juce::MemoryBlock block;
    // copyXmlToBinary wraps the edited XML in the same magic, length, text and zero byte form the
    // processor writes.
    juce::AudioProcessor::copyXmlToBinary(*xml, block);
    return block;
}

// The source's state with its XML changed by `edit`.
juce::MemoryBlock editedState(const std::function<void(juce::XmlElement&)>& edit)
{
    // Each call builds a fresh Source, so one case's edits never reach another.
    Source source;
    return edited(stateOf(source.processor), edit);
}

juce::MemoryBlock withPreset(const char* text)
{
    return editedState([text](juce::XmlElement& xml) { xml.setAttribute("preset", text); });
}

juce::XmlElement* paramEntry(juce::XmlElement& root, const juce::String& id)
{
    // Returns the first child whose id attribute matches, whatever its tag, or null when there is
    // none.
    return root.getChildByAttribute("id", id);
}

// Edits the raw bytes, header included, for cases that damage the wrapper rather than the XML.
juce::MemoryBlock sourceBytes(const std::function<void(juce::MemoryBlock&)>& edit)
{
    Source source;
    auto block = stateOf(source.processor);
    edit(block);
    return block;
}

// The source's state with its XML text, as bytes, changed by `edit`.
juce::MemoryBlock editedText(const std::function<void(std::string&)>& edit)
{
    Source source;
    const auto saved = stateOf(source.processor);
    // Skips the 8-byte header and takes exactly the stored length, leaving out the trailing zero
    // that binaryOf appends again.
    std::string text(static_cast<const char*>(saved.getData()) + 8, littleEndianAt(saved, 4));
    edit(text);
    // binaryOf recomputes the length, so edits that grow or shrink the text still leave a
    // consistent header.
    return binaryOf(text);
}

// Elements nested `depth` deep inside the root, as a state's text.
juce::MemoryBlock nested(int depth)
{
    // The root tag and preset attribute are valid, so only the nesting depth can make the reader
    // refuse this state.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZELKOR preset=\"3\">";
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    return binaryOf(text + "</ZELKOR>");
}
} // namespace

TEST(SavedState, BinaryFormHasMagicLengthSingleLineXmlAndZeroByte)
{
    ZelkorProcessor processor;
    const auto block = stateOf(processor);
    // At least the 8-byte header, one byte of text and the trailing zero.
    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(std::string(static_cast<const char*>(block.getData()), 4), "VC2!");
    // The stored length excludes the magic, the length field itself and the final zero: the
    // block's size minus 9.
    EXPECT_EQ(littleEndianAt(block, 4), block.getSize() - 9);
    EXPECT_EQ(block[block.getSize() - 1], 0);

    const auto text = xmlTextOf(block);
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <ZELKOR"));

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "ZELKOR");
    EXPECT_EQ(xml->getStringAttribute("preset"), "0");
    // Exactly one child per parameter.
    EXPECT_EQ(xml->getNumChildElements(), zk::numParams);
    EXPECT_EQ(paramEntry(*xml, "r2_on")->getDoubleAttribute("value"), 0.0);
    EXPECT_EQ(paramEntry(*xml, "seed")->getDoubleAttribute("value"), 101.0);
    // The preset index goes only into the saved copy, so the live tree never carries a preset
    // property that a later save or restore could read.
    EXPECT_FALSE(processor.apvts.state.hasProperty("preset")) << "saving leaves the live tree alone";
}

TEST(SavedState, EditedPresetComesBackWithEveryValueAndItsIndex)
{
    Source source;
    const auto block = stateOf(source.processor);

    ZelkorProcessor restored;
    // The target starts at a different preset, so a restore that changed nothing could not pass by
    // chance.
    restored.applyPreset(15);
    restored.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_EQ(testing_zk::plainValues(restored), testing_zk::plainValues(source.processor));
    EXPECT_EQ(restored.currentPreset.load(), 30);
    EXPECT_EQ(plain(restored, "r1_klang"), 0.9f);
    EXPECT_EQ(plain(restored, "harda"), 1.0f);

    // And once more round: the restored processor saves the same bytes.
    EXPECT_EQ(stateOf(restored), block);
}

namespace
{
// What a host believes each parameter holds: the value it last set or was told, by parameter index.
struct HostView : juce::AudioProcessorListener
{
    // Starts from the normalised values the parameters hold now, then overwrites each index as
    // change callbacks arrive; the vector is sized once, so every reported index must be below the
    // parameter count.
    explicit HostView(ZelkorProcessor& p) : processor(p)
    {
        for (auto* parameter : processor.getParameters()) values.push_back(parameter->getValue());
        processor.addListener(this);
    }
    ~HostView() override { processor.removeListener(this); }

    // Keeps the normalised value the callback reports, which is what a host would believe the
    // parameter holds.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        values[static_cast<size_t>(index)] = value;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    ZelkorProcessor& processor;
    std::vector<float> values;
};

// Every parameter at a normalised value strictly between its steps' own values, as a host may leave it.
void setInBetween(ZelkorProcessor& processor, std::mt19937& random)
{
    // Values are drawn away from 0 and 1, so none sits at either end of a range.
    std::uniform_real_distribution<float> between(0.01f, 0.99f);
    for (auto* parameter : processor.getParameters()) parameter->setValueNotifyingHost(between(random));
}

// The normalised value each parameter of `into` must read after restoring `saved`: its saved plain value
// through its own range.
std::vector<float> normalisedIn(const juce::MemoryBlock& saved, ZelkorProcessor& into)
{
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    std::vector<float> values;
    for (auto* p : into.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        // Entries are looked up by id, so their order in the state does not matter; a parameter
        // with no entry gets NaN, which equals nothing, so a missing entry fails the comparison.
        const auto* entry = xml->getChildByAttribute("id", ranged->paramID);
        values.push_back(entry == nullptr
                             ? std::nanf("")
                             : ranged->convertTo0to1(static_cast<float>(entry->getDoubleAttribute("value"))));
    }
    return values;
}
} // namespace

// A host that left a parameter between steps (an on/off switch at 0.39) must read back exactly what a restore
// put there, and must have been told so: for every parameter, from states saved by a preset and by a host.
TEST(SavedState, RestoreLeavesEveryParameterReadingTheRestoredValue)
{
    // Four seeds times two sources: states saved straight after the Source's edits, and states
    // saved after a host left every value in between.
    for (const unsigned seed : {1u, 2u, 3u, 4u})
        for (const bool savedByHost : {false, true})
        {
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << (savedByHost ? ", host values" : ", preset"));
            std::mt19937 random(seed);
            Source source;
            // One generator feeds both source and target, so their in-between values differ.
            if (savedByHost) setInBetween(source.processor, random);
            const auto saved = stateOf(source.processor);

            ZelkorProcessor target;
            setInBetween(target, random);
            // HostView attaches after the target's values are set, so it starts from what the host
            // last saw, and only notifications sent during the restore change it.
            HostView host(target);
            target.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));

            // Expected values come from the saved plain values through the target's ranges, not
            // from the source's live values, so the check covers the conversion the restore must
            // do.
            const auto expected = normalisedIn(saved, target);
            const auto& parameters = target.getParameters();
            ASSERT_EQ(parameters.size(), zk::numParams);
            for (int i = 0; i < parameters.size(); ++i)
            {
                SCOPED_TRACE(testing::Message() << testing_zk::idOf(parameters[i]));
                const auto index = static_cast<size_t>(i);
                // Exact equality: the restored value must be exactly the converted saved value,
                // not merely close to it.
                EXPECT_EQ(parameters[i]->getValue(), expected[index]);
                // A parameter changed without notifying the host would leave host.values at the
                // in-between value it was given earlier.
                EXPECT_EQ(host.values[index], parameters[i]->getValue()) << "the host was not told";
            }
        }
}

namespace
{
enum class Outcome
{
    unchanged, // nothing restored: every parameter and the preset index as before
    restored   // the source's values, except where the case says otherwise
};

// One damaged input and what restoring it must leave behind; bytes is a factory, so each run
// builds its input afresh, and preset defaults to 30, the Source's preset.
struct CorruptCase
{
    CorruptCase(const char* n, std::function<juce::MemoryBlock()> b, Outcome o, int p = 30,
                std::vector<std::pair<const char*, float>> over = {}, std::vector<const char*> k = {})
        : name(n), bytes(std::move(b)), outcome(o), preset(p), overrides(std::move(over)), kept(std::move(k))
    {
    }

    const char* name;
    std::function<juce::MemoryBlock()> bytes;
    Outcome outcome;
    int preset;                                           // the preset index after a restore
    std::vector<std::pair<const char*, float>> overrides; // values that differ from the source's
    std::vector<const char*> kept;                        // parameters that keep the target's own value
};

// Found by argument-dependent lookup because it shares CorruptCase's namespace, so gtest shows the
// case name instead of a byte dump.
void PrintTo(const CorruptCase& c, std::ostream* os)
{
    *os << c.name;
}

class CorruptState : public testing::TestWithParam<CorruptCase>
{
};
} // namespace

TEST_P(CorruptState, RestoresWithoutHarmAndLeavesASaneState)
{
    const auto& c = GetParam();
    const auto bytes = c.bytes();

    ZelkorProcessor target;
    // The target starts at preset 15 with volym at -20, unlike both preset 15 and the Source, so
    // an unchanged outcome can be told apart from a reset or a partial restore.
    target.applyPreset(15);
    setPlain(target, "volym", -20.0f);
    const auto before = testing_zk::plainValues(target);

    const auto start = std::chrono::steady_clock::now();
    target.setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));
    // Far above what any of these takes; a reader that recursed per level took seconds, or overflowed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const auto after = testing_zk::plainValues(target);
    // Whatever the input, no parameter may read NaN or infinity afterwards.
    for (float value : after) EXPECT_TRUE(std::isfinite(value));

    if (c.outcome == Outcome::unchanged)
    {
        EXPECT_EQ(after, before);
        EXPECT_EQ(target.currentPreset.load(), 15);
        return;
    }

    // Expected values start from a freshly built Source, the same kind the state bytes were made
    // from.
    Source source;
    auto expected = testing_zk::plainValues(source.processor);
    const auto& parameters = target.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto id = testing_zk::idOf(parameters[i]);
        // Overrides replace the source's value with the one the restore must produce, and kept
        // entries fall back to the target's value from before the restore, for entries the restore
        // must skip.
        for (const auto& [overridden, value] : c.overrides)
            if (id == overridden) expected[static_cast<size_t>(i)] = value;
        for (const auto* keptId : c.kept)
            if (id == keptId) expected[static_cast<size_t>(i)] = before[static_cast<size_t>(i)];
    }
    EXPECT_EQ(after, expected);
    EXPECT_EQ(target.currentPreset.load(), c.preset);
}

// A damaged header, a cut or malformed text, deep nesting, an entity, oversized padding and a
// wrong root tag must each leave the target untouched; a length larger than the data still
// restores, since only the bytes present are read. A missing or out-of-range preset attribute
// still restores the values but leaves the preset index at -1, and bad single values are limited
// to their range or skipped as each case lists.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CorruptState,
    testing::Values(
        CorruptCase{"empty", [] { return juce::MemoryBlock(); }, Outcome::unchanged},
        CorruptCase{"three bytes", [] { return juce::MemoryBlock("VC2", 3); }, Outcome::unchanged},
        CorruptCase{"wrong magic", [] { return sourceBytes([](auto& b) { b[0] = 'X'; }); },
                    Outcome::unchanged},
        CorruptCase{"length zero", [] { return sourceBytes([](auto& b) { putLittleEndian(b, 4, 0); }); },
                    Outcome::unchanged},
        CorruptCase{"negative length",
                    [] { return sourceBytes([](auto& b) { putLittleEndian(b, 4, 0x80000000u); }); },
                    Outcome::unchanged},
        CorruptCase{
            "length beyond the data",
            [] { return sourceBytes([](auto& b) { putLittleEndian(b, 4, uint32_t(b.getSize() * 4)); }); },
            Outcome::restored},
        CorruptCase{"cut short", [] { return sourceBytes([](auto& b) { b.setSize(b.getSize() / 2); }); },
                    Outcome::unchanged},
        CorruptCase{"text that is not XML", [] { return binaryOf("steg=16, slag=5"); }, Outcome::unchanged},
        CorruptCase{"bytes that are not UTF-8",
                    [] { return juce::MemoryBlock("VC2!\x04\0\0\0\xff\xfe\xfd\xfc\0", 13); },
                    Outcome::unchanged},
        CorruptCase{"one byte of the closing tag changed",
                    [] { return editedText([](std::string& t) { t[t.rfind("</ZELKOR>") + 5] = '\xcb'; }); },
                    Outcome::unchanged},
        CorruptCase{
            "an overlong form of '<'",
            [] { return editedText([](std::string& t) { t.replace(t.find("<PARAM"), 1, "\xc0\xbc"); }); },
            Outcome::unchanged},
        CorruptCase{"nested 30,000 deep", [] { return nested(30000); }, Outcome::unchanged},
        CorruptCase{"nested 100,000 deep", [] { return nested(100000); }, Outcome::unchanged},
        CorruptCase{"a DOCTYPE with an entity",
                    []
                    {
                        return editedText(
                            [](std::string& t)
                            {
                                // The entity refers to itself twice, so expanding it could never
                                // end; the state must be refused as a whole.
                                t.insert(t.find("<ZELKOR"), "<!DOCTYPE ZELKOR [<!ENTITY a \"&a;&a;\">]>");
                                // The reference sits just before the first parameter entry, inside
                                // the root, where a reader that expanded entities would meet it.
                                t.insert(t.find("<PARAM"), "&a;");
                            });
                    },
                    Outcome::unchanged},
        CorruptCase{"padded far beyond any state",
                    []
                    { return editedText([](std::string& t) { t.insert(t.find("<ZELKOR"), 100000, ' '); }); },
                    Outcome::unchanged},
        CorruptCase{"another root tag",
                    [] { return editedState([](juce::XmlElement& xml) { xml.setTagName("SMEDJA"); }); },
                    Outcome::unchanged},
        CorruptCase{"the root tag in lower case",
                    [] { return editedState([](juce::XmlElement& xml) { xml.setTagName("zelkor"); }); },
                    Outcome::unchanged},
        CorruptCase{"the root tag in mixed case",
                    [] { return editedState([](juce::XmlElement& xml) { xml.setTagName("ZelKor"); }); },
                    Outcome::unchanged},
        CorruptCase{"preset missing",
                    [] { return editedState([](juce::XmlElement& xml) { xml.removeAttribute("preset"); }); },
                    Outcome::restored, -1},
        CorruptCase{"preset 99", [] { return withPreset("99"); }, Outcome::restored, -1},
        CorruptCase{"preset 36, one past the last", [] { return withPreset("36"); }, Outcome::restored, -1},
        CorruptCase{"preset -7", [] { return withPreset("-7"); }, Outcome::restored, -1},
        CorruptCase{"preset abc", [] { return withPreset("abc"); }, Outcome::restored, -1},
        CorruptCase{"preset -1", [] { return withPreset("-1"); }, Outcome::restored, -1},
        CorruptCase{"preset 35", [] { return withPreset("35"); }, Outcome::restored, 35},
        CorruptCase{"an unknown id",
                    []
                    {
                        return editedState(
                            [](juce::XmlElement& xml)
                            {
                                // An id no parameter has: it must be ignored while every real
                                // entry still restores.
                                auto* extra = xml.createNewChildElement("PARAM");
                                extra->setAttribute("id", "r5_steg");
                                extra->setAttribute("value", "3");
                            });
                    },
                    Outcome::restored},
        CorruptCase{"steg 99",
                    []
                    {
                        // A step value above the range is limited to its top, so 99 becomes 16.
                        return editedState([](juce::XmlElement& xml)
                                           { paramEntry(xml, "r1_steg")->setAttribute("value", "99"); });
                    },
                    Outcome::restored,
                    30,
                    {{"r1_steg", 16.0f}}},
        CorruptCase{"values out of range",
                    []
                    {
                        return editedState(
                            [](juce::XmlElement& xml)
                            {
                                // Finite values outside the range are limited to its ends: 17
                                // becomes 1 for r1_klang, 1e38 becomes 6 for volym, and -1e38
                                // becomes 1 for r2_steg.
                                paramEntry(xml, "r1_klang")->setAttribute("value", "17");
                                paramEntry(xml, "volym")->setAttribute("value", "1e38");
                                paramEntry(xml, "r2_steg")->setAttribute("value", "-1e38");
                            });
                    },
                    Outcome::restored,
                    30,
                    {{"r1_klang", 1.0f}, {"volym", 6.0f}, {"r2_steg", 1.0f}}},
        CorruptCase{"klang nan",
                    []
                    {
                        // NaN is skipped rather than limited to a range end, so r1_klang keeps the
                        // target's own value.
                        return editedState([](juce::XmlElement& xml)
                                           { paramEntry(xml, "r1_klang")->setAttribute("value", "nan"); });
                    },
                    Outcome::restored,
                    30,
                    {},
                    {"r1_klang"}},
        CorruptCase{"volym -inf and pan inf",
                    []
                    {
                        return editedState(
                            [](juce::XmlElement& xml)
                            {
                                // Infinities are skipped like NaN, unlike the finite 1e38 above,
                                // which is limited to the range.
                                paramEntry(xml, "volym")->setAttribute("value", "-inf");
                                paramEntry(xml, "r2_pan")->setAttribute("value", "inf");
                            });
                    },
                    Outcome::restored,
                    30,
                    {},
                    {"volym", "r2_pan"}},
        CorruptCase{"value missing or not a number",
                    []
                    {
                        return editedState(
                            [](juce::XmlElement& xml)
                            {
                                // A missing value attribute and a number with trailing text are
                                // both skipped, so seed does not become 12.
                                paramEntry(xml, "skala")->removeAttribute("value");
                                paramEntry(xml, "seed")->setAttribute("value", "12abc");
                            });
                    },
                    Outcome::restored,
                    30,
                    {},
                    {"skala", "seed"}}));

namespace
{
bool inRange(ZelkorProcessor& processor, const juce::String& id, float value)
{
    // NaN fails both comparisons, so it counts as out of range too.
    const auto& range = testing_zk::parameter(processor, id).getNormalisableRange();
    return value >= range.start && value <= range.end;
}

bool allFinite(const juce::AudioBuffer<float>& audio)
{
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (!std::isfinite(audio.getSample(c, i))) return false;
    return true;
}
} // namespace

// The framework restores the first child of the root whose id names a parameter, whatever its tag: at preset
// 7, a foreign child ahead of a parameter's entry, or in its place, must come back as checked as the entry
// itself, and the forge must go on sounding finite.
TEST(SavedState, ForeignChildrenRestoreFiniteValuesInRangeAndTheSoundStaysFinite)
{
    constexpr int block = 256;
    // A renderer at preset 7 supplies the saved state; each case then gets a new renderer at the
    // same preset, so no earlier restore carries over.
    zk::render::OfflineRenderer atPreset(7, 48000.0, block, false);
    const auto saved = stateOf(atPreset.processor);
    // The sound follows from the parameter values alone, so each set of restored values is heard once.
    std::set<std::vector<float>> heard;
    for (auto* p : atPreset.processor.getParameters())
    {
        const auto id = testing_zk::idOf(p);
        // Five texts per parameter, each both ahead of the real entry and in its place: ten states
        // for every parameter.
        for (const char* text : {"nan", "-nan", "inf", "-inf", "1e38"})
            for (const bool replacing : {false, true})
            {
                SCOPED_TRACE(testing::Message() << id << " = " << text
                                                << (replacing ? ", in place of its entry" : ", ahead of it"));
                const auto state = edited(saved,
                                          [&](juce::XmlElement& xml)
                                          {
                                              // Created with new because insertChildElement takes
                                              // ownership of the element.
                                              auto* foreign = new juce::XmlElement("X");
                                              foreign->setAttribute("id", id);
                                              foreign->setAttribute("value", text);
                                              if (replacing)
                                                  xml.removeChildElement(paramEntry(xml, id), true);
                                              // Index 0 puts the foreign child ahead of every
                                              // parameter entry, where the framework's first-match
                                              // lookup finds it first.
                                              xml.insertChildElement(foreign, 0);
                                          });

                zk::render::OfflineRenderer renderer(7, 48000.0, block, false);
                auto& restored = renderer.processor;
                restored.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
                for (auto* q : restored.getParameters())
                {
                    const auto qid = testing_zk::idOf(q);
                    // The raw atomic value is checked, not the normalised one, so a value that
                    // bypassed the range would show here.
                    const float raw = restored.apvts.getRawParameterValue(qid)->load();
                    ASSERT_TRUE(std::isfinite(raw) && inRange(restored, qid, raw)) << qid << " " << raw;
                }
                // 1e38 is finite, so like the corrupt cases above it must be limited to the
                // range's top.
                if (juce::String(text) == "1e38")
                {
                    EXPECT_EQ(testing_zk::plain(restored, id),
                              testing_zk::parameter(restored, id).getNormalisableRange().end);
                }

                // insert reports false in .second for a set of values already rendered, so
                // identical outcomes are rendered only once.
                if (!heard.insert(testing_zk::plainValues(restored)).second) continue;
                juce::AudioBuffer<float> audio(2, 100 * block);
                renderer.render(audio);
                ASSERT_TRUE(allFinite(audio));
            }
    }
    // More than 50 different sets of restored values shows that the foreign children really
    // changed what came back, so the renders covered many states.
    EXPECT_GT(heard.size(), 50u);
}

// The longest texts the framework writes for the values, on every parameter at once: the largest state the
// instrument can save restores every value and saves the same bytes again.
TEST(SavedState, LargestStateRestores)
{
    ZelkorProcessor source;
    for (auto* p : source.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p);
        const auto& range = ranged->getNormalisableRange();
        // A negative value with all of a float's digits where the range allows one, else the same near its
        // top.
        const float value = range.start < 0.0f ? range.start * 0.987654321f : range.end * 0.987654321f;
        ranged->setValueNotifyingHost(ranged->convertTo0to1(value));
    }
    // -1 is the index a state without a valid preset restores to, and the round trip must keep it
    // instead of falling back to a preset.
    source.currentPreset = -1;
    const auto saved = stateOf(source);

    ZelkorProcessor restored;
    restored.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(testing_zk::plainValues(restored), testing_zk::plainValues(source));
    EXPECT_EQ(restored.currentPreset.load(), -1);
    // Byte equality also shows that each restored value is written back as the same text the
    // source wrote.
    EXPECT_EQ(stateOf(restored), saved);
}
