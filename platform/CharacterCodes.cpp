#include "platform/CharacterCodes.h"

#include <array>
#include <cstring>

#include "platform/ByteText.h"
#include "platform/Utf8Text.h"

namespace {

constexpr std::array<std::uint8_t, 256> kCp932LeadBytes = [] {
    std::array<std::uint8_t, 256> leads{};
    for (std::size_t byte = 0; byte < leads.size(); ++byte) {
        leads[byte] = IsCp932LeadByte(static_cast<unsigned char>(byte)) ? 1 : 0;
    }
    return leads;
}();

// Where a walk of the text may start afresh: right after a CR LF, which ends a character in
// code page 932 and in UTF-8 (a lead byte before the CR takes the CR, never the LF).
const unsigned char* LineStartAfter(const unsigned char* from, const unsigned char* end)
{
    while (from < end) {
        const auto* lineFeed = static_cast<const unsigned char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
        if (lineFeed == nullptr) {
            return end;
        }
        if (lineFeed[-1] == '\r') {
            return lineFeed + 1;
        }
        from = lineFeed + 1;
    }
    return end;
}

// Walks four parts of the text side by side, each from a line start: a character's length
// follows from its first byte, so one walk waits on every step for the one before, and four
// keep the processor busy. `step(at, end)` takes the character at `at` (< end) and moves past
// it. Side by side, each walk has at least `room` bytes left.
template <std::size_t room, typename Step>
void WalkInFourParts(std::string_view text, Step step)
{
    constexpr std::size_t kParts = 4;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    std::array<const unsigned char*, kParts> at{};
    std::array<const unsigned char*, kParts> partEnd{};
    at[0] = begin;
    for (std::size_t part = 1; part < kParts; ++part) {
        const unsigned char* const quarter = begin + text.size() * part / kParts;
        at[part] = std::max(at[part - 1], quarter > begin ? LineStartAfter(quarter, end) : begin);
        partEnd[part - 1] = at[part];
    }
    partEnd[kParts - 1] = end;
    while (at[0] + room <= partEnd[0] && at[1] + room <= partEnd[1] && at[2] + room <= partEnd[2] &&
           at[3] + room <= partEnd[3]) {
        step(at[0], partEnd[0]);
        step(at[1], partEnd[1]);
        step(at[2], partEnd[2]);
        step(at[3], partEnd[3]);
    }
    for (std::size_t part = 0; part < kParts; ++part) {
        while (at[part] < partEnd[part]) {
            step(at[part], partEnd[part]);
        }
    }
}

} // namespace

TCharacterCodes::TCharacterCodes() : present_(kCodes, 0) {}

void TCharacterCodes::AddText(std::string_view text, TCodePage codePage)
{
    std::uint8_t* const present = present_.data();
    if (codePage == TCodePage::cpUtf8) {
        WalkInFourParts<1>(text, [present](const unsigned char*& at, const unsigned char* end) {
            const TUtf8Character character =
                Utf8CharacterAt(std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at)), 0);
            if (character.codePoint < kCodes) {
                present[character.codePoint] = 1;
            }
            at += character.bytes;
        });
        return;
    }
    // ForEachCp932Character's split, without a branch on the kind of byte, which in Japanese
    // text changes too often to be foreseen.
    WalkInFourParts<2>(text, [present](const unsigned char*& at, const unsigned char* end) {
        const unsigned first = at[0];
        const unsigned lead = end - at > 1 ? kCp932LeadBytes[first] : 0;
        present[lead != 0 ? (first << 8 | at[1]) : first] = 1;
        at += 1 + lead;
    });
}

void TCharacterCodes::Add(const TCharacterCodes& other)
{
    for (std::size_t code = 0; code < kCodes; ++code) {
        present_[code] |= other.present_[code];
    }
}
