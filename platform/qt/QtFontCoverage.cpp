/*
 * Lists the characters of a text that the installed non-colour faces lack, and formats such a list
 * for a message. CharactersWithoutOutlineFace merges the faces' character sets into one and tests
 * the text's distinct characters beyond ASCII against it; nothing is kept between calls. When the
 * merged set cannot be created the answer is empty, the same as for a text with nothing missing.
 */
#include "platform/qt/QtFontCoverage.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <memory>
#include <unordered_set>

#include "platform/Utf8Text.h"

namespace {

struct TCharSetRelease {
    void operator()(FcCharSet* set) const { FcCharSetDestroy(set); }
};
using TCharSet = std::unique_ptr<FcCharSet, TCharSetRelease>;

// The characters of every face but the colour ones, at the moment of asking (fonts may be
// installed while the program runs).
TCharSet OutlineCharacters()
{
    TCharSet all(FcCharSetCreate());
    FcFontSet* const fonts = FcConfigGetFonts(nullptr, FcSetSystem);
    // Null comes back only when the set could not be created. With no system font list the set is
    // merely empty, and the characters asked for all count as missing.
    if (fonts == nullptr || !all) {
        return all;
    }
    for (int index = 0; index < fonts->nfont; ++index) {
        FcPattern* const font = fonts->fonts[index];
        FcBool color = FcFalse;
        // A face whose pattern says nothing about colour is kept as an outline face.
        if (FcPatternGetBool(font, FC_COLOR, 0, &color) == FcResultMatch && color) {
            continue;
        }
        FcCharSet* characters = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch && characters != nullptr) {
            // The pattern still owns `characters`, so it is merged from and not destroyed here.
            FcCharSetMerge(all.get(), characters, nullptr);
        }
    }
    return all;
}

// Characters that draw nothing of their own.
bool DrawsNothing(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint == kReplacementCodePoint ||
           codePoint == 0x200D || codePoint == 0x200C || (codePoint >= 0xFE00 && codePoint <= 0xFE0F) ||
           (codePoint >= 0xE0100 && codePoint <= 0xE01EF) || (codePoint >= 0xE0000 && codePoint <= 0xE007F) ||
           (codePoint >= 0x200B && codePoint <= 0x200F) || (codePoint >= 0x2060 && codePoint <= 0x206F) ||
           codePoint == 0xFEFF;
}

} // namespace

std::vector<char32_t> CharactersWithoutOutlineFace(std::string_view utf8, std::size_t limit)
{
    std::vector<char32_t> missing;
    if (limit == 0) {
        return missing;
    }
    // Only characters beyond ASCII are asked for: every face set has those, and a text of
    // ASCII costs no look-up.
    bool beyondAscii = false;
    for (const char byte : utf8) {
        if (static_cast<unsigned char>(byte) >= 0x80) {
            beyondAscii = true;
            break;
        }
    }
    if (!beyondAscii) {
        return missing;
    }
    const TCharSet outlines = OutlineCharacters();
    if (!outlines) {
        return missing;
    }
    std::unordered_set<char32_t> asked;
    ForEachUtf8Character(utf8, [&](std::size_t, std::size_t, char32_t codePoint) {
        // The insert stands last, so only characters worth a look-up enter the set; it reports
        // false for a repeated one.
        if (codePoint < 0x80 || DrawsNothing(codePoint) || !asked.insert(codePoint).second) {
            return true;
        }
        if (!FcCharSetHasChar(outlines.get(), codePoint)) {
            missing.push_back(codePoint);
        }
        return missing.size() < limit;
    });
    return missing;
}

std::string NamedCharacters(const std::vector<char32_t>& characters)
{
    std::string named;
    for (const char32_t character : characters) {
        char number[16];
        // Four hex digits at least: 0xE9 gives U+00E9, 0x1F600 gives U+1F600. Even eight digits
        // fit in the 16 bytes.
        std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(character));
        if (!named.empty()) {
            named += ", ";
        }
        AppendUtf8(named, character);
        named += " (" + std::string(number) + ")";
    }
    return named;
}
