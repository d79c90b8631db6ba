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

// A run's glyphs where they are kept (a run the fonts placed, or a recorded page's), as a page
// target draws them: each glyph stands for its entry of `texts` (UTF-16), or, where `texts` is
// null, for its own `character`; `spans` is null where no glyphs read back as a span's text.
struct TPdfRunGlyphs {
    int face = 0;
    double baselineOffset = 0;
    std::span<TPlacedGlyph> glyphs;
    const std::vector<std::u16string>* texts = nullptr;
    const TPdfTextSpans* spans = nullptr;
};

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
    virtual void ShowGlyphs(const TPdfRunGlyphs& run, bool bold, bool italic, TColor color, double x,
                            double baselineY) = 0;
};

// How a painter draws with a face of its fonts.
struct TPdfFaceUse {
    // Negative for a face not met yet.
    int documentFace = -1;
    bool bold = false;
    bool italic = false;
    // Glyphs are found in the embedded face by their characters, not the runs' ids.
    bool byCharacter = false;
    int emPixels = 0;
    // A face of colour bitmaps only: its glyphs print as boxes of their advance.
    bool boxes = false;

    bool operator==(const TPdfFaceUse&) const = default;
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
    void ShowGlyphs(const TPdfRunGlyphs& run, bool bold, bool italic, TColor color, double x,
                    double baselineY) override;

    // By the fonts' face number.
    const std::vector<TPdfFaceUse>& Faces() const { return faces_; }

private:
    const TPdfFaceUse& FaceEntry(int face);

    TPdfDocument& document_;
    TFaceSource describe_;
    std::vector<TPdfFaceUse> faces_;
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
    void ShowGlyphs(const TPdfRunGlyphs& run, bool bold, bool italic, TColor color, double x,
                    double baselineY) override;

    // A run of glyphs drawn, its glyphs kept with the page's.
    struct TRun {
        int face = 0;
        double baselineOffset = 0;
        std::size_t firstGlyph = 0;
        std::size_t glyphCount = 0;
        // Its texts and spans where it has them, else -1.
        int extras = -1;
    };

    // What was drawn, in the order it was, on `target`.
    void PaintOn(TPdfPageTarget& target);
    // The glyph runs drawn, for the faces they use.
    std::span<const TRun> Runs() const { return runs_; }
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
    // What few runs have besides their glyphs.
    struct TExtras {
        std::vector<std::u16string> texts;
        TPdfTextSpans spans;
        bool hasTexts = false;
        bool hasSpans = false;
    };

    std::vector<TStep> steps_;
    // The runs of the steps that show glyphs, in order, and all their glyphs, one run's after
    // the other's.
    std::vector<TRun> runs_;
    std::vector<TPlacedGlyph> glyphs_;
    // The first `extrasCount_` are the runs'; the rest kept for their room.
    std::vector<TExtras> extras_;
    std::size_t extrasCount_ = 0;
};

// Writes a recorded page's content on the thread that made it, ahead of the document, from
// what the document's thread had drawn when the page began: how its painter draws the faces of
// the page's fonts, and each face's ink. A glyph the page draws first it takes to be new to the
// document, or drawn before at the width and for the text the page draws it with; the
// document checks that when it takes the page. Pages it cannot write so (faces the painter has
// not met, faces drawn as boxes or by character, glyphs for more than one unit) are left to
// the painter.
class TPdfPageWriter final : public TPdfPageTarget, private TPdfGlyphLedger {
public:
    TPdfPageWriter() : content_(static_cast<TPdfGlyphLedger&>(*this)) {}
    TPdfPageWriter(const TPdfPageWriter&) = delete;
    TPdfPageWriter& operator=(const TPdfPageWriter&) = delete;

    // `page` written into `written` after `pageTransform` and compressed, its faces used as
    // `faces` says (by the fonts' face number) and as `states` leaves them (by the document's).
    void Write(TPdfRecordedPage& page, std::string_view pageTransform, const std::vector<TPdfFaceUse>& faces,
               const std::vector<TPdfFaceState>& states, TPdfWrittenPage& written);

    void FillRect(TColor color, double x, double y, double width, double height) override;
    void StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width,
                    double height) override;
    void SaveAndTranslate(double dx, double dy) override;
    void Restore() override;
    void ShowGlyphs(const TPdfRunGlyphs& run, bool bold, bool italic, TColor color, double x,
                    double baselineY) override;

private:
    // A document face's glyphs as the page takes them: while the face has no conflicts, as
    // the thread's pages before drew them first, which the document checked or took in order
    // before the page; else as the page draws them first.
    struct TFaceGlyphs {
        std::vector<double> widths;
        std::vector<char16_t> firstUnits;
        std::vector<std::uint64_t> uses;
        bool remembers = true;
        // Glyphs whose ink this thread has added to a page's before, by glyph id: that page
        // came before the next, so the document's ink the next is taken with holds theirs.
        std::vector<bool> inkAdded;
        TGlyphBox ink;
        const TFontFace* data = nullptr;
        bool met = false;
    };

    int FaceOfFont(int font) const override;
    int EmPixelsOfFont(int font) const override;
    TGlyphTables GlyphTables(int face) override;
    int UseGlyph(int font, const TPlacedGlyph& glyph, std::u16string_view text) override;
    bool InkBox(int font, TPdfBox& box) const override;
    void UseSpans() override;

    // The page's number of the font of `face` at `emPixels`.
    int FontOf(int face, int emPixels);

    TPdfPageContent content_;
    TPdfContentCompressor compressor_;
    const std::vector<TPdfFaceUse>* faces_ = nullptr;
    const std::vector<TPdfFaceState>* states_ = nullptr;
    TPdfWrittenPage* written_ = nullptr;
    bool failed_ = false;
    // By the document's face number; kept from page to page.
    std::vector<TFaceGlyphs> glyphs_;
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
    void ShowRun(TPrintGlyphRun& run, const TPrintFontMetrics& metrics, TColor color, double x, double baselineY);

    // Reused from text to text: the glyphs of the one being drawn, placed at summed advances
    // or as they were shaped.
    TPrintGlyphRun placed_;
    std::vector<TPrintGlyphRun> shaped_;
    // The metrics of the font last drawn with: a page's rows are drawn in one font.
    TFont metricsFont_;
    TPrintFontMetrics metrics_;
    bool metricsKnown_ = false;
};
