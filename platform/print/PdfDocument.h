// A PDF file written as its pages are made: each page's content is compressed and written when
// the page ends, so that a job holds one page and the glyphs its fonts have used, however many
// pages it has. Fonts are embedded at the end as TrueType subsets that keep the face's glyph
// ids (text is written as glyph ids, two bytes each), with each glyph's advance as the text was
// measured and a map back to the characters, so that a reader draws the glyphs exactly where
// the layout put them and extracts the same text.
//
// Page content is in pixels with the origin at the top left and y growing downwards; the page
// itself is in points.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlacedGlyph.h"
#include "platform/Types.h"
#include "platform/print/TrueTypeSubset.h"

// What the document needs of a font face to embed it: its tables, and a name for where the face
// has no PostScript name of its own.
class TPdfFace : public TFontTables {
public:
    // The face's family and style.
    virtual std::string Name() const = 0;
};

class TPdfDocument;

// Appends the operators of one page's content.
class TPdfPageContent {
public:
    void FillRect(TColor color, double x, double y, double width, double height);
    // The outline of the rectangle, a line `lineWidth` pixels wide (0: the thinnest the device
    // draws) centred on its edges.
    void StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width, double height);

    // Glyphs of `font` (TPdfDocument::Font) placed from (x, baselineY). A synthesised bold face
    // is drawn with its outline stroked as well, a synthesised italic one slanted.
    void ShowGlyphs(int font, TColor color, double x, double baselineY, const std::vector<TPlacedGlyph>& glyphs,
                    bool syntheticBold = false, bool syntheticItalic = false);

    // A filled outline, for glyphs of faces that cannot be embedded: MoveTo starts a contour.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void FillPath(TColor color);

    // What the drawing between the two stands for, for text extraction (UTF-16).
    void BeginActualText(std::u16string_view text);
    void EndActualText();
    // An invisible mark `width` pixels along the baseline from (x, baselineY), for a font of
    // `emPixels`. Readers place the text of an ActualText span where the glyphs inside it are
    // and drop a span without glyphs: text drawn as outlines needs the mark to be extracted.
    void MarkTextPlace(double x, double baselineY, double width, int emPixels);

    // Moves the origin for what follows until the matching Restore.
    void SaveAndTranslate(double dx, double dy);
    void Restore();

private:
    friend class TPdfDocument;
    explicit TPdfPageContent(TPdfDocument& document) : document_(document) {}
    void Reset(std::string_view pageTransform);
    void SetFillColor(TColor color);
    void SetStrokeColor(TColor color);
    void Number(double value);

    TPdfDocument& document_;
    std::string operators_;
    // What is in effect on the page, so that runs of the same kind do not repeat it; unknown
    // (-1) after a Restore.
    std::int64_t fillColor_ = -1;
    std::int64_t strokeColor_ = -1;
    int textFont_ = -1;
};

class TPdfDocument {
public:
    // Writes to the open file `fileDescriptor`, which the caller keeps and closes.
    TPdfDocument(int fileDescriptor, std::u16string_view title);
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;
    ~TPdfDocument();

    // A face by a key that tells faces apart; registered on first use.
    int Face(const std::string& key, const std::function<std::unique_ptr<TPdfFace>()>& makeFace);
    // Whether the face's glyphs can be embedded (a TrueType face); otherwise draw outlines.
    bool Embeddable(int face) const;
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

    int NewObject();
    void BeginObject(int object);
    // Compressed in the zlib format, where it can be.
    void WriteStream(int object, std::string_view data, std::string_view extraEntries);
    void WriteStreamObject(int object, std::string_view body, bool compressed, std::string_view extraEntries);
    void Write(std::string_view bytes);
    bool Flush();
    void WritePendingPage();
    void WritePage(const TMadePage& made);
    void UseGlyph(int font, const TPlacedGlyph& glyph);
    std::int32_t Advance64(int font, std::uint16_t glyph) const;
    void WriteFonts();

    static constexpr int kCatalog = 1;
    static constexpr int kPages = 2;
    static constexpr int kResources = 3;
    static constexpr int kInfo = 4;
    static constexpr int kFixedObjects = 4;

    int fileDescriptor_;
    std::string buffer_;
    std::uint64_t written_ = 0;
    int errorNumber_ = 0;
    std::string failureReason_;
    // By object number - 1; the fixed objects first.
    std::vector<std::uint64_t> objectOffsets_;
    std::vector<int> pages_;
    std::vector<std::unique_ptr<TFace>> faces_;
    std::vector<std::unique_ptr<TFont>> fonts_;
    TPdfPageContent content_;
    bool pageOpen_ = false;
    double pageWidthPoints_ = 0;
    double pageHeightPoints_ = 0;
    bool textPlaceMarked_ = false;
    std::unique_ptr<TPageCompressor> pageCompressor_;
    std::string compressed_;
};
