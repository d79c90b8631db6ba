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

// Where glyphs of a run stand for a text as a whole (ActualText): a cluster drawn with several
// glyphs, or one glyph drawn for several characters. A span may go on into the next runs.
struct TPdfTextSpans {
    // The glyph a span begins with and the text it stands for (UTF-16).
    std::vector<std::pair<std::size_t, std::u16string>> begins;
    // The glyphs that end the span open there, in order.
    std::vector<std::size_t> ends;
};

// Appends the operators of one page's content.
class TPdfPageContent {
public:
    void FillRect(TColor color, double x, double y, double width, double height);
    // The outline of the rectangle, a line `lineWidth` pixels wide (0: the thinnest the device
    // draws) centred on its edges.
    void StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width, double height);

    // Glyphs of `font` (TPdfDocument::Font) placed from (x, baselineY), each standing for
    // `texts[i]` (UTF-16), or for its `character` where `texts` is null. A synthesised bold
    // face is drawn with its outline stroked as well, a synthesised italic one slanted. Where
    // `spans` marks glyphs, they read back as the span's text instead.
    void ShowGlyphs(int font, TColor color, double x, double baselineY, const std::vector<TPlacedGlyph>& glyphs,
                    const std::vector<std::u16string>* texts = nullptr, bool syntheticBold = false,
                    bool syntheticItalic = false, const TPdfTextSpans* spans = nullptr);

    // Moves the origin for what follows until the matching Restore.
    void SaveAndTranslate(double dx, double dy);
    void Restore();

private:
    friend class TPdfDocument;
    // A box of the page in pixels of its content, before any translation.
    struct TBox {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
    };

    explicit TPdfPageContent(TPdfDocument& document) : document_(document) {}
    void Reset(std::string_view pageTransform);
    void SetFillColor(TColor color);
    void SetStrokeColor(TColor color);
    void Number(double value);
    void BeginText();
    void EndText();
    void BeginSpan(std::u16string_view text);
    void EndSpan();
    void Ink(TBox box);
    bool Inked(const TBox& box) const;

    TPdfDocument& document_;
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
    // changes nothing on white paper, is left out.
    std::vector<TBox> inked_;
    // The translations in effect, innermost last, in pixels.
    std::vector<std::pair<double, double>> origins_;
    double originX_ = 0;
    double originY_ = 0;
};

class TPdfDocument {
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

    // A page of `widthPoints` × `heightPoints`, its content pixel `pointsPerPixel` points wide,
    // its content origin `originXPoints`, `originYPoints` from the page's top left corner.
    void BeginPage(double widthPoints, double heightPoints, double pointsPerPixel, double originXPoints,
                   double originYPoints);
    TPdfPageContent& Content() { return content_; }
    // False, with FailureReason(), when the page could not be written.
    bool EndPage();
    // Ends the page begun last, writes the fonts and the file's index. False, with
    // FailureReason(), when the file could not be written.
    bool Finish();
    const std::string& FailureReason() const { return failureReason_; }

private:
    friend class TPdfPageContent;
    struct TFace;
    struct TFont;
    struct TMadePage;
    class TPageCompressor;

    class TDictionary;

    int NewObject();
    void WriteObject(int object, const TDictionary& dictionary);
    // Compressed in the zlib format, where it can be.
    void WriteStream(int object, std::string_view data, TDictionary dictionary);
    void WriteStreamObject(int object, std::string_view body, bool compressed, TDictionary dictionary);
    void Write(std::string_view bytes);
    bool Flush();
    void WritePendingPages();
    void WritePage(const TMadePage& made);
    // The glyph's slot in its face for `text`: a glyph drawn for different texts is in a
    // font of its own for each, so that each one maps back to its own text.
    int UseGlyph(int font, const TPlacedGlyph& glyph, std::u16string_view text);
    // The face with its tables by glyph made, for UseGlyph.
    TFace& PrepareGlyphUse(int face);
    // Around the ink of every glyph the font has drawn, in pixels from a glyph's origin on the
    // baseline, y growing downwards; false while it has drawn no ink.
    bool InkBox(int font, TPdfPageContent::TBox& box) const;
    void WriteFonts();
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
    std::string compressed_;
    // Where the file's header starts, to raise its version once a newer feature is used; -1
    // where the file cannot be written at a place (a pipe).
    off_t headerOffset_ = -1;
    // Marked text (ActualText) is used: the file is PDF 1.5.
    bool spansUsed_ = false;
};
