// The print wing's one seam to the toolkit's fonts: the glyphs a text is printed with, placed
// at the advances the layout measured it with or shaped whole, and the font files to embed.
// The toolkit's adapters implement it over the font cache their text device measures with, so
// that a printed row is drawn with the advances it was laid out with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Font.h"
#include "platform/PlacedGlyph.h"
#include "platform/TextDevice.h"
#include "platform/print/PdfDocument.h"

// Glyphs of one face on one baseline, in pixels from the text's origin. Each glyph stands for
// its entry of `texts` (UTF-16), or, where `texts` is empty, for its own `character`.
struct TPrintGlyphRun {
    // The face, as the fonts number the faces they hand out (TPrintFonts::Face).
    int face = 0;
    // How far the run's baseline lies below the text's.
    double baselineOffset = 0;
    std::vector<TPlacedGlyph> glyphs;
    std::vector<std::u16string> texts;
    // Clusters whose glyphs and characters do not map one to one read back as their characters.
    TPdfTextSpans spans;
};

// What the page canvas draws a font's text cell and decorations from, in pixels.
struct TPrintFontMetrics {
    double ascent = 0;
    double descent = 0;
    // The thickness of an underline or strike-out line.
    double lineWidth = 0;
    // Below the baseline, to the underline's middle.
    double underlinePosition = 0;
    // Above the baseline, to the strike-out line's middle.
    double strikeOutPosition = 0;
    bool underline = false;
    bool strikeOut = false;
    // The style asked for: semibold or heavier, italic or oblique.
    bool bold = false;
    bool italic = false;
};

// What the document reads of a face besides its font file.
struct TPrintFaceTraits {
    // The file's glyphs are found by character, not by the ids the runs carry (a face the
    // toolkit reads from a format without tables, embedded from a twin file of the same style).
    bool byCharacter = false;
    // For messages: family and style.
    std::string name;
    // The em of the glyphs, in pixels.
    int emPixels = 0;
    // The face's own "OS/2" and "head" tables, which say whether it is bold or italic; empty
    // where it has none, and then its own style as the toolkit reads it.
    std::string os2Table;
    std::string headTable;
    bool toolkitBold = false;
    bool toolkitItalic = false;
    // Its glyphs are colour bitmaps only (an emoji face): a PDF cannot hold them as outlines,
    // so they print as boxes, and the characters were named in a warning before the job.
    bool bitmapsOnly = false;
};

// A face glyphs are drawn from, as the document embeds it.
struct TPrintFace : TPrintFaceTraits {
    // The font file to embed.
    std::unique_ptr<TPdfFace> file;
};

// What a set of fonts has measured, in a form of its own kind, for another set to start from.
class TPrintFontMeasures {
public:
    virtual ~TPrintFontMeasures() = default;
};

class TPrintFonts {
public:
    virtual ~TPrintFonts() = default;

    // What these fonts have measured so far, for fonts made for other threads to start from;
    // none where they keep nothing worth sharing. Taken on these fonts' thread; what it holds
    // is never written after, by these fonts or any other.
    virtual std::shared_ptr<const TPrintFontMeasures> Measures() { return nullptr; }
    // Starts from what fonts of the same kind measured (Measures), before measuring anything:
    // a thread's fonts then ask the toolkit only for what the others had not measured.
    virtual void StartFrom(const std::shared_ptr<const TPrintFontMeasures>& measured) { (void)measured; }

    // The device the printer measures text with; the glyphs below are placed at its advances.
    virtual const TTextDevice& TextDevice() const = 0;

    virtual TPrintFontMetrics Metrics(const TFont& font) = 0;
    // The glyphs of `text` in the font's own face at the summed advances the device measured,
    // as one run, and their sum (the text's width, unrounded, 1/64 pixel); false where the
    // widths of `text` are not their sums or the style is synthesised.
    virtual bool PlaceGlyphs(const TFont& font, std::string_view text, TPrintGlyphRun& run, std::int64_t& width64) = 0;
    // `text` shaped whole as the device measures it: its runs, one per face and baseline, in
    // order, and its width in pixels.
    virtual double ShapeText(const TFont& font, std::string_view text, std::vector<TPrintGlyphRun>& runs) = 0;
    // The face of that number, the first time the canvas meets it.
    virtual TPrintFace Face(int face) = 0;
    // The file of the font's own face where the glyphs the font draws of the characters the
    // face has are the ones its character map gives them, each character drawn alone as it
    // would be in any text: the glyphs of a text are then known from its characters before
    // it is drawn. None where they are not, or the fonts cannot tell.
    virtual std::unique_ptr<TPdfFace> ForeseenFace(const TFont& font)
    {
        (void)font;
        return nullptr;
    }
};

// Makes a set of fonts that measures and places glyphs as another set does, for a thread of its
// own; called on that thread.
using TPrintFontsMaker = std::function<std::unique_ptr<TPrintFonts>()>;
