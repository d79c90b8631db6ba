// A PDF file written as its pages are made: each page's content is compressed and written when
// the page ends, so that a job holds a few pages and the glyphs its fonts have used, however
// many pages it has. Fonts are embedded at the end, each face once, as subsets that keep the face's
// glyph ids (text is written as glyph ids, two bytes each), with each glyph's advance as the
// text was measured and a map from every glyph drawn back to its characters, so that a reader
// draws the glyphs exactly where the layout put them and extracts the same text.
//
// Page content is in pixels with the origin at the top left and y growing downwards; the page
// itself is in points.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FontFace.h"
#include "platform/PlacedGlyph.h"
#include "platform/Types.h"

// What the document needs of a font face to embed it: its file, its tables where it has none,
// and a name for where the face has no PostScript name of its own.
class TPdfFace {
public:
    virtual ~TPdfFace() = default;
    // The face's font file, mapped when the document embeds it; empty where it has none (a face
    // a program loaded from memory).
    virtual std::string FilePath() const = 0;
    // Which face of a collection (ttcf) the file's face is; 0 for a file of one face.
    virtual unsigned FaceIndex() const = 0;
    // A table of the face, for a face without a file.
    virtual TFontTable Table(const char* tag) const = 0;
    // The face's family and style.
    virtual std::string Name() const = 0;
};

class TPdfDocument;

// A face whose characters a document's pages are expected to draw (TPdfDocument::Foresee).
struct TPdfForeseenFace {
    std::unique_ptr<TPdfFace> face;
    std::vector<char32_t> characters;
};

// Where glyphs of a run stand for a text as a whole (ActualText): a cluster drawn with several
// glyphs, or one glyph drawn for several characters. A span may go on into the next runs.
struct TPdfTextSpans {
    // The glyph a span begins with and the text it stands for (UTF-16).
    std::vector<std::pair<std::size_t, std::u16string>> begins;
    // The glyphs that end the span open there, in order.
    std::vector<std::size_t> ends;
};

// A box of a page in pixels of its content, before any translation.
struct TPdfBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// What a page's content takes from the glyphs drawn before it: the document's own record, or
// a page thread's guess at it (TPdfPageWriter), which the document checks when it takes the
// page. Fonts are numbered by whoever keeps the ledger.
class TPdfGlyphLedger {
public:
    // A face's glyphs by id: the advance each was first drawn with, in thousandths of the em
    // (-1 while unused), and the one UTF-16 unit its first slot stands for (0 where not one).
    struct TGlyphTables {
        const double* widths = nullptr;
        const char16_t* firstUnits = nullptr;
        // Where not null, the same in one word a glyph (PdfGlyphUse), for the glyphs of a run
        // that follow each other at their widths: one look-up each.
        const std::uint64_t* uses = nullptr;
    };

    virtual int FaceOfFont(int font) const = 0;
    virtual int EmPixelsOfFont(int font) const = 0;
    virtual TGlyphTables GlyphTables(int face) = 0;
    // The glyph's slot in its face for `text`: a glyph drawn for different texts is in a font
    // of its own for each, so that each one maps back to its own text.
    virtual int UseGlyph(int font, const TPlacedGlyph& glyph, std::u16string_view text) = 0;
    // Around the ink of every glyph the font has drawn, in pixels from a glyph's origin on the
    // baseline, y growing downwards; false while it has drawn no ink.
    virtual bool InkBox(int font, TPdfBox& box) const = 0;
    // Marked text (ActualText) is used.
    virtual void UseSpans() = 0;

protected:
    ~TPdfGlyphLedger() = default;
};

// Appends the operators of one page's content.
class TPdfPageContent {
public:
    explicit TPdfPageContent(TPdfGlyphLedger& ledger) : ledger_(ledger) {}

    // Starts a page's content with `pageTransform`, nothing in effect.
    void Reset(std::string_view pageTransform);
    // Ends what the page left open.
    void EndText();
    const std::string& Operators() const { return operators_; }
    // The operators go to `into`, whose room the content takes for the next page it is Reset
    // for.
    void TakeOperators(std::string& into) { into.swap(operators_); }

    void FillRect(TColor color, double x, double y, double width, double height);
    // The outline of the rectangle, a line `lineWidth` pixels wide (0: the thinnest the device
    // draws) centred on its edges.
    void StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width, double height);

    // Glyphs of `font` (as the ledger numbers fonts) placed from (x, baselineY), each standing
    // for `texts[i]` (UTF-16), or for its `character` where `texts` is null. A synthesised bold
    // face is drawn with its outline stroked as well, a synthesised italic one slanted. Where
    // `spans` marks glyphs, they read back as the span's text instead.
    void ShowGlyphs(int font, TColor color, double x, double baselineY, std::span<const TPlacedGlyph> glyphs,
                    const std::vector<std::u16string>* texts = nullptr, bool syntheticBold = false,
                    bool syntheticItalic = false, const TPdfTextSpans* spans = nullptr);

    // Moves the origin for what follows until the matching Restore.
    void SaveAndTranslate(double dx, double dy);
    void Restore();

private:
    friend class TPdfDocument;
    using TBox = TPdfBox;

    void SetFillColor(TColor color);
    void SetStrokeColor(TColor color);
    void Number(double value);
    void BeginText();
    void BeginSpan(std::u16string_view text);
    void EndSpan();
    void Ink(TBox box);
    bool Inked(const TBox& box) const;

    TPdfGlyphLedger& ledger_;
    std::string operators_;
    // What is in effect on the page, so that runs of the same kind do not repeat it; unknown
    // (-1) after a Restore.
    std::int64_t fillColor_ = -1;
    std::int64_t strokeColor_ = -1;
    int textFont_ = -1;
    int textSlot_ = -1;
    // Rows share one text object until something that may not go inside one comes.
    bool inText_ = false;
    // A span of marked text is open; it ends before the text object does.
    bool inSpan_ = false;
    // Where the page has anything but white on it, so that a white fill elsewhere, which
    // changes nothing on white paper, is left out: each box in every band of the page's
    // height it reaches into, so that a fill is held against the boxes of its own bands
    // only; the bands below the first `inkBandsUsed_` are empty.
    std::vector<std::vector<TBox>> inkBands_;
    std::size_t inkBandsUsed_ = 0;
    // The translations in effect, innermost last, in pixels.
    std::vector<std::pair<double, double>> origins_;
    double originX_ = 0;
    double originY_ = 0;
};

// A face as the pages written so far leave it, for a page written ahead of the document: its
// data, which is only read, and the box around the ink of every glyph drawn of it; and how many
// times a page written ahead took one of its glyphs at another width or for another unit than
// the document had drawn it with, after which what a page thread remembers of its glyphs may
// be wrong.
struct TPdfFaceState {
    std::shared_ptr<const TFontFace> data;
    TGlyphBox ink;
    std::uint32_t conflicts = 0;
};

// A number as the file writes it: a whole number where it lies within 1e-9 of one, else
// rounded to six decimals without trailing zeros.
void AppendPdfNumber(std::string& out, double value);

// A glyph's advance (1/64 pixel) as its width in a font whose em is `emPixels` pixels: in
// thousandths of the em, never below 0.
inline double PdfGlyphWidth(std::int32_t advance64, int emPixels)
{
    return (advance64 > 0 ? advance64 : 0) * 1000.0 / (64.0 * emPixels);
}

// A glyph drawn first for the one UTF-16 unit `unit`, its width that of `advance64` (1/64
// pixel) in a font whose em is `emPixels`, as one word: the unit in its low 16 bits, the em in
// the next 15, whether its code needs escaping in a string in bit 31, the advance (never below
// 0) in the high 32 bits. 0, which no drawn glyph matches, where the unit is 0 or the em does
// not fit.
std::uint64_t PdfGlyphUse(std::uint16_t glyph, char16_t unit, std::int32_t advance64, int emPixels);

// A face's ink (the union of the boxes of the glyphs it has drawn, in font units) once it has
// drawn a glyph of box `glyph` too. The document and the page threads grow it alike, so that a
// page written ahead holds the white fills the document would write.
TGlyphBox WithGlyphInk(const TGlyphBox& ink, const TGlyphBox& glyph);

// The box of `ink` (font units, y upwards; empty where left lies beyond right) in pixels of a
// font whose em is `emPixels`, y downwards; false where it is empty.
bool InkBoxInPixels(const TGlyphBox& ink, unsigned unitsPerEm, int emPixels, TPdfBox& box);

// A page's content written ahead of the document, on another thread, and what it took the
// glyphs drawn before it to be: the document takes it where they are what it has drawn.
struct TPdfWrittenPage {
    // A glyph drawn first on the page: by the page's font (an index into `fonts`), for one
    // UTF-16 unit.
    struct TFirstUse {
        int font = 0;
        std::uint16_t glyph = 0;
        std::int32_t advance64 = 0;
        char16_t unit = 0;
    };

    // False where the page could not be written ahead; it is then painted by the document's
    // thread.
    bool written = false;
    // The whole content, text ended, beginning with the page's transform, `transformBytes`
    // long; and compressed, empty where it could not be.
    std::string operators;
    std::size_t transformBytes = 0;
    std::string compressed;
    // The page's fonts as the document's face and em, in the order the page met them.
    std::vector<std::pair<int, int>> fonts;
    std::vector<TFirstUse> firstUses;
    // The ink of each face drawn with, as taken before the page, and by the same faces
    // whether the page took glyphs the thread remembers from its pages before: only while the
    // face has no conflicts (TPdfFaceState), as the document's first drawings of a glyph at one
    // size and the thread's at another would disagree again and again.
    std::vector<std::pair<int, TGlyphBox>> inkBefore;
    std::vector<bool> remembered;
    bool spans = false;

    void Clear();
};

struct libdeflate_compressor;

// Compresses page content as the document does, for content written on another thread.
class TPdfContentCompressor {
public:
    TPdfContentCompressor();
    TPdfContentCompressor(const TPdfContentCompressor&) = delete;
    TPdfContentCompressor& operator=(const TPdfContentCompressor&) = delete;
    ~TPdfContentCompressor();
    // `data` in the zlib format into `out`; false, with `out` empty, where it cannot be
    // compressed.
    bool Compress(std::string_view data, std::string& out) const;

private:
    libdeflate_compressor* compressor_;
};

class TPdfDocument final : private TPdfGlyphLedger {
public:
    // Writes to the open file `fileDescriptor`, which the caller keeps and closes.
    TPdfDocument(int fileDescriptor, std::u16string_view title);
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;
    ~TPdfDocument();

    // The face, registered on first use: faces of the same file (or, without one, the same
    // header and names) are one face, whatever they were asked for by.
    int Face(std::unique_ptr<TPdfFace> face);
    // Whether the face's glyphs can be embedded (TrueType or CFF outlines).
    bool Embeddable(int face) const;
    // The glyph the face's character map gives `character`, 0 where it has none.
    std::uint16_t GlyphOf(int face, char32_t character) const;
    // A font of the face whose em is `emPixels` pixels of the page content.
    int Font(int face, int emPixels);

    // Faces whose characters the pages are expected to draw, each drawn alone with the glyph
    // its character map gives it: the program of each face with those glyphs is made and
    // compressed on a thread of its own meanwhile. Finish writes that program for a face every
    // glyph drawn of which is among them, waiting for it where it is not made yet, so that the
    // file is the same however soon it was made; for any other face a subset of the glyphs
    // drawn, as for a face not foreseen. Faces of one file are one face; only faces with a
    // file are foreseen, and a face foreseen once keeps that foresight.
    void Foresee(std::vector<TPdfForeseenFace> faces);
    // Of the faces the last Finish wrote, those written with the program made ahead.
    int FacesForeseen() const { return facesForeseen_; }

    // A page of `widthPoints` × `heightPoints`, its content pixel `pointsPerPixel` points wide,
    // its content origin `originXPoints`, `originYPoints` from the page's top left corner.
    void BeginPage(double widthPoints, double heightPoints, double pointsPerPixel, double originXPoints,
                   double originYPoints);
    TPdfPageContent& Content() { return content_; }
    // The content `page` was written with is the current page's where the page has nothing on
    // it yet but its transform, which the content begins with, and the glyphs drawn before are
    // what it took them to be; its operators and compressed bytes are taken. False, with the
    // document as it was, where not.
    bool TakeWrittenPage(TPdfWrittenPage& page);
    // What the current page's content begins with.
    const std::string& PageTransform() const { return pageTransform_; }
    // Each face as the pages so far leave it, by the document's face number.
    void FaceStates(std::vector<TPdfFaceState>& states) const;
    // False, with FailureReason(), when the page could not be written.
    bool EndPage();
    // Ends the page begun last, writes the fonts and the file's index. False, with
    // FailureReason(), when the file could not be written.
    bool Finish();
    const std::string& FailureReason() const { return failureReason_; }

private:
    struct TFace;
    struct TFont;
    struct TMadePage;
    class TPageCompressor;
    class TForesight;

    class TDictionary;

    int NewObject();
    void WriteObject(int object, const TDictionary& dictionary);
    // Compressed in the zlib format, where it can be.
    void WriteStream(int object, std::string_view data, TDictionary dictionary);
    void WriteStreamObject(int object, std::string_view body, bool compressed, TDictionary dictionary);
    void Write(std::string_view bytes);
    bool Flush();
    void WritePendingPages();
    // Writes the page and keeps its buffers for pages to come.
    void WritePage(TMadePage& made);
    void KeepBuffer(std::string& buffer);
    // `buffer` given the room of one kept, where there is one.
    void GiveBuffer(std::string& buffer);
    int FaceOfFont(int font) const override;
    int EmPixelsOfFont(int font) const override;
    TGlyphTables GlyphTables(int face) override;
    int UseGlyph(int font, const TPlacedGlyph& glyph, std::u16string_view text) override;
    bool InkBox(int font, TPdfBox& box) const override;
    void UseSpans() override { spansUsed_ = true; }
    // The face with its tables by glyph made, for UseGlyph.
    TFace& PrepareGlyphUse(int face);
    void WriteFonts();
    // The face's foresight where it holds a program with every one of `glyphs`, once made.
    TForesight* ForesightFor(const TFace& face, const std::vector<std::uint16_t>& glyphs);
    void WriteFontProgram(TFace& face, const std::vector<std::uint16_t>& glyphs);
    void WriteFontDescriptor(TFace& face);
    void WriteToUnicodeMaps(TFace& face, const std::vector<std::uint16_t>& glyphs);
    void WriteCidFont(TFace& face);
    void WriteType0Fonts(int face, std::string& fontResources);

    int fileDescriptor_;
    int info_ = 0;
    int catalog_ = 0;
    int pagesObject_ = 0;
    int resources_ = 0;
    std::string buffer_;
    std::uint64_t written_ = 0;
    int errorNumber_ = 0;
    std::string failureReason_;
    // By object number - 1.
    std::vector<std::uint64_t> objectOffsets_;
    std::vector<int> pages_;
    std::vector<std::unique_ptr<TFace>> faces_;
    std::vector<std::unique_ptr<TFont>> fonts_;
    TPdfPageContent content_;
    bool pageOpen_ = false;
    double pageWidthPoints_ = 0;
    double pageHeightPoints_ = 0;
    std::unique_ptr<TPageCompressor> pageCompressor_;
    std::string pageTransform_;
    // The current page's content compressed on the thread that wrote it, while the content is
    // `precompressedBytes_` long.
    std::string precompressed_;
    std::size_t precompressedBytes_ = 0;
    std::string compressed_;
    // Buffers of pages written, emptied, for the contents and compressed bytes of pages to
    // come: a page's buffers go round between the page threads and the document instead of
    // being made for each page.
    std::vector<std::string> keptBuffers_;
    // Where the file's header starts, to raise its version once a newer feature is used; -1
    // where the file cannot be written at a place (a pipe).
    off_t headerOffset_ = -1;
    // Marked text (ActualText) is used: the file is PDF 1.5.
    bool spansUsed_ = false;
    int facesForeseen_ = 0;
    // Last, so that their threads end before anything else of the document goes.
    std::vector<std::unique_ptr<TForesight>> foresights_;
};
