// The printed page's surface over our own PDF writer. Text goes in as the glyphs of the font's
// own face at the summed advances it was measured with, one run per text, so that print places
// every glyph where the preview does; text that is measured whole (kerning, fallback faces,
// synthesised styles) is shaped once by the toolkit's fonts and its glyphs placed where they
// put them. Every glyph goes with the characters it stands for. Fills and frames follow the
// painting of pictures on screen.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/print/PrintFonts.h"

class TPdfCanvas final : public TCanvas, private TPicturePlayer {
public:
    TPdfCanvas(TPdfDocument& document, TPrintFonts& fonts) : document_(document), fonts_(fonts) {}

    void TextOut(int x, int y, std::string_view text) override { PlayTextOut(x, y, text, Font(), Brush()); }
    void FillRect(const TRect& rect) override { PlayFillRect(rect, Brush()); }
    void Rectangle(int left, int top, int right, int bottom) override
    {
        PlayRectangle(TRect{left, top, right, bottom}, Brush(), Pen());
    }

protected:
    TSize MeasureText(std::string_view text) override { return fonts_.TextDevice().TextExtent(Font(), text); }
    bool MeasureAdvances(std::string_view text, std::int32_t* advances64) override
    {
        return fonts_.TextDevice().CharacterAdvances(Font(), text, advances64);
    }
    void DrawPicture(int x, int y, std::shared_ptr<const TMetafile> picture) override;

private:
    struct TFaceEntry {
        int documentFace = 0;
        bool bold = false;
        bool italic = false;
        // Glyphs are found in the embedded face by their characters, not the runs' ids.
        bool byCharacter = false;
        int emPixels = 0;
        // A face of colour bitmaps only: its glyphs print as boxes of their advance.
        bool boxes = false;
    };

    void PlayTextOut(int x, int y, std::string_view text, const TFont& font, const TBrush& brush) override;
    void PlayFillRect(const TRect& rect, const TBrush& brush) override;
    void PlayRectangle(const TRect& rect, const TBrush& brush, const TPen& pen) override;
    void BeginPicture(int x, int y) override;
    void EndPicture() override;

    // The run's glyphs from (x, baselineY), in the text's colour.
    void ShowGlyphs(TPrintGlyphRun& run, const TPrintFontMetrics& requested, TColor color, double x, double baselineY);
    void Decorate(const TPrintFontMetrics& metrics, TColor color, double x, double baselineY, double width);
    const TFaceEntry& FaceEntry(int face);

    TPdfDocument& document_;
    TPrintFonts& fonts_;
    // By the fonts' face number; faces not met yet hold a negative document face.
    std::vector<TFaceEntry> faces_;
    // Reused from text to text: the glyphs of the one being drawn, placed at summed advances
    // or as they were shaped.
    TPrintGlyphRun placed_;
    std::vector<TPrintGlyphRun> shaped_;
};
