// The printed page's surface over our own PDF writer. Text goes in as the glyphs of the font's
// own face at the summed advances it was measured with, one run per text, so that print places
// every glyph where the preview does; text that is measured whole (kerning, fallback faces,
// synthesised styles) is shaped once by the toolkit's fonts and its glyphs placed where they
// put them. Every glyph goes with the characters it stands for. Fills and frames follow the
// painting of pictures on screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/print/PrintFonts.h"

// Where the page canvas's drawing goes, in the page content's terms: into a document's page
// (TPdfPagePainter), or kept in order to go there later (TPdfRecordedPage).
class TPdfPageTarget {
public:
    virtual ~TPdfPageTarget() = default;
    virtual void FillRect(TColor color, double x, double y, double width, double height) = 0;
    virtual void StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width,
                            double height) = 0;
    virtual void SaveAndTranslate(double dx, double dy) = 0;
    virtual void Restore() = 0;
    // The run's glyphs from (x, baselineY), in the text's colour; `bold` and `italic` are the
    // style the text asked for.
    virtual void ShowGlyphs(TPrintGlyphRun& run, bool bold, bool italic, TColor color, double x, double baselineY) = 0;
};

// Draws on the document's current page, its faces numbered as one set of fonts numbers them.
class TPdfPagePainter final : public TPdfPageTarget {
public:
    // The face of that number, the first time the painter draws with it.
    using TFaceSource = std::function<TPrintFace(int face)>;

    TPdfPagePainter(TPdfDocument& document, TFaceSource faces) : document_(document), describe_(std::move(faces)) {}

    void FillRect(TColor color, double x, double y, double width, double height) override;
    void StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width,
                    double height) override;
    void SaveAndTranslate(double dx, double dy) override;
    void Restore() override;
    void ShowGlyphs(TPrintGlyphRun& run, bool bold, bool italic, TColor color, double x, double baselineY) override;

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

    const TFaceEntry& FaceEntry(int face);

    TPdfDocument& document_;
    TFaceSource describe_;
    // By the fonts' face number; faces not met yet hold a negative document face.
    std::vector<TFaceEntry> faces_;
};

// A page's drawing kept in order: made on one thread, then handed whole to another, which
// paints it on its document's page as it would have been drawn there.
class TPdfRecordedPage final : public TPdfPageTarget {
public:
    void FillRect(TColor color, double x, double y, double width, double height) override;
    void StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width,
                    double height) override;
    void SaveAndTranslate(double dx, double dy) override;
    void Restore() override;
    void ShowGlyphs(TPrintGlyphRun& run, bool bold, bool italic, TColor color, double x, double baselineY) override;

    // What was drawn, in the order it was, on `target`.
    void PaintOn(TPdfPageTarget& target);
    // The glyph runs drawn, for the faces they use.
    std::span<const TPrintGlyphRun> Runs() const { return {runs_.data(), runCount_}; }
    // Empties the page for another drawing; the room its runs took is kept for the next.
    void Clear();

private:
    enum class TStepKind : std::uint8_t { kFillRect, kStrokeRect, kSaveAndTranslate, kRestore, kShowGlyphs };
    struct TStep {
        TStepKind kind = TStepKind::kRestore;
        // Dotted for a frame; bold asked for by a run's text.
        bool flag = false;
        bool italic = false;
        TColor color = 0;
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        double lineWidth = 0;
    };

    std::vector<TStep> steps_;
    // The runs of the steps that show glyphs, in order: the first runCount_.
    std::vector<TPrintGlyphRun> runs_;
    std::size_t runCount_ = 0;
};

class TPdfCanvas final : public TCanvas, private TPicturePlayer {
public:
    TPdfCanvas(TPdfPageTarget& target, TPrintFonts& fonts) : target_(&target), fonts_(fonts) {}
    // Drawing on the document's current page, its faces described by `fonts`.
    TPdfCanvas(TPdfDocument& document, TPrintFonts& fonts)
        : ownPainter_(std::make_unique<TPdfPagePainter>(document, [&fonts](int face) { return fonts.Face(face); })),
          target_(ownPainter_.get()),
          fonts_(fonts)
    {}

    // What is drawn from now on goes to `target`.
    void SetTarget(TPdfPageTarget& target) { target_ = &target; }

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
    void PlayTextOut(int x, int y, std::string_view text, const TFont& font, const TBrush& brush) override;
    void PlayFillRect(const TRect& rect, const TBrush& brush) override;
    void PlayRectangle(const TRect& rect, const TBrush& brush, const TPen& pen) override;
    void BeginPicture(int x, int y) override;
    void EndPicture() override;

    void Decorate(const TPrintFontMetrics& metrics, TColor color, double x, double baselineY, double width);

    std::unique_ptr<TPdfPagePainter> ownPainter_;
    TPdfPageTarget* target_;
    TPrintFonts& fonts_;
    // Reused from text to text: the glyphs of the one being drawn, placed at summed advances
    // or as they were shaped.
    TPrintGlyphRun placed_;
    std::vector<TPrintGlyphRun> shaped_;
};
