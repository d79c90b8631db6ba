/*
 * Turns canvas drawing of text, rectangles and pictures into PDF page content. The canvas works
 * out where things go and hands them to a page target: a painter on the document's current page,
 * or a recording that can be replayed on another target. The page writer is such a target: it
 * replays a recording into content of its own, working from a snapshot of the document's faces,
 * and gives up the whole page when a run needs more than the snapshot can tell. Glyphs are passed
 * by span rather than copied, except into a recording, so a run's storage must outlast the call
 * that shows it.
 */
#include "platform/print/PdfCanvas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Errors.h"
#include "platform/FontFace.h"
#include "platform/PictureRules.h"

namespace {

// The first code point of UTF-16 text; a surrogate without its partner stands for U+FFFD.
char32_t FirstCodePoint(std::u16string_view text)
{
    // The text must not be empty; the painter tests for that before it calls.
    const char16_t first = text.front();
    if (first >= 0xD800 && first <= 0xDBFF && text.size() > 1 && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
        // The high surrogate gives the upper ten bits and the low one the lower ten: D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (static_cast<char32_t>(text[1]) - 0xDC00);
    }
    if (first >= 0xD800 && first <= 0xDFFF) {
        return 0xFFFD;
    }
    return first;
}

} // namespace

// Describes a face once and keeps the answer by the fonts' number for it. The reference returned
// points into `faces_`, so it holds only until another new face makes that vector grow.
const TPdfFaceUse& TPdfPagePainter::FaceEntry(int face)
{
    // Growing the vector for a high face number leaves unmet entries below it, so the size alone
    // does not show that a face is known; its `documentFace` must also be set.
    if (face >= 0 && static_cast<std::size_t>(face) < faces_.size() && faces_[face].documentFace >= 0) {
        return faces_[face];
    }
    TPrintFace described = describe_(face);
    TPdfFaceUse entry;
    entry.byCharacter = described.byCharacter;
    entry.emPixels = described.emPixels;
    // The font file is moved into the document here, so only the other fields of `described` may
    // be read after this.
    entry.documentFace = document_.Face(std::move(described.file));
    // Boxes are the last resort: a face of bitmaps that the document can embed is still shown as
    // glyphs.
    entry.boxes = described.bitmapsOnly && !document_.Embeddable(entry.documentFace);
    if (!entry.boxes && !document_.Embeddable(entry.documentFace)) {
        throw EPrinterError("Cannot embed the font \"" + described.name +
                            "\" in the PDF file: no TrueType or OpenType file of it was found");
    }
    // A face is bold from its weight class (semibold and heavier) and italic from its selection
    // flags (italic or oblique) or, in older fonts, its header's style bits; a face without
    // tables from its style.
    if (described.headTable.empty()) {
        entry.bold = described.toolkitBold;
        entry.italic = described.toolkitItalic;
    } else {
        // Offset 44 of the head table holds the style bits, bit 0 bold and bit 1 italic. In the
        // OS/2 table the weight class is at 4 and the selection flags at 62, where 0x201 joins
        // italic (bit 0) and oblique (bit 9).
        const unsigned styleBits = ReadFontNumber(described.headTable, 44, 2);
        entry.bold = ReadFontNumber(described.os2Table, 4, 2) >= 600 || (styleBits & 1u) != 0;
        entry.italic = (ReadFontNumber(described.os2Table, 62, 2) & 0x201u) != 0 || (styleBits & 2u) != 0;
    }
    if (faces_.size() <= static_cast<std::size_t>(face)) {
        faces_.resize(static_cast<std::size_t>(face) + 1);
    }
    // Stored only once everything above has succeeded: a face that threw stays unmet and is
    // described again if it is drawn again.
    faces_[face] = entry;
    return faces_[face];
}

void TPdfPagePainter::ShowGlyphs(const TPdfRunGlyphs& run, bool bold, bool italic, TColor color, double x,
                                 double baselineY)
{
    const std::span<TPlacedGlyph> glyphs = run.glyphs;
    if (glyphs.empty()) {
        return;
    }
    const std::vector<std::u16string>* texts = run.texts;
    const TPdfFaceUse& entry = FaceEntry(run.face);
    if (entry.boxes) {
        // The box of each glyph: its advance wide, the height of a capital, a little in from
        // either side, on the baseline.
        const double height = entry.emPixels * 0.7;
        for (const TPlacedGlyph& glyph : glyphs) {
            // Advances are in 64ths of a pixel: 1280 is 20 pixels, which gives an inset of 2.5 and
            // a box 15 wide. At an em of 100 pixels the box is 70 high.
            const double width = glyph.advance64 / 64.0;
            const double inset = width / 8;
            document_.Content().StrokeRect(color, 0, false, x + glyph.x64 / 64.0 + inset,
                                           baselineY + run.baselineOffset - height, width - 2 * inset, height);
        }
        return;
    }
    if (entry.byCharacter) {
        // The ids found are written over the run's own glyphs, in the caller's storage. Painting
        // the same run again is harmless, since the ids are looked up from the characters and not
        // from the old ids. `texts`, where given, needs an entry for each glyph.
        for (std::size_t index = 0; index < glyphs.size(); ++index) {
            const std::u16string_view text = texts != nullptr ? std::u16string_view((*texts)[index])
                                                              : std::u16string_view(&glyphs[index].character, 1);
            glyphs[index].glyph = text.empty() ? 0 : document_.GlyphOf(entry.documentFace, FirstCodePoint(text));
        }
    }
    const int font = document_.Font(entry.documentFace, entry.emPixels);
    // A style is imitated only when the text asks for it and the face lacks it; a face that is
    // bold already would otherwise be thickened twice.
    const bool syntheticBold = bold && !entry.bold;
    const bool syntheticItalic = italic && !entry.italic;
    document_.Content().ShowGlyphs(font, color, x, baselineY + run.baselineOffset, glyphs, texts, syntheticBold,
                                   syntheticItalic, run.spans);
}

void TPdfPagePainter::FillRect(TColor color, double x, double y, double width, double height)
{
    document_.Content().FillRect(color, x, y, width, height);
}

void TPdfPagePainter::StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width,
                                 double height)
{
    document_.Content().StrokeRect(color, lineWidth, dotted, x, y, width, height);
}

void TPdfPagePainter::SaveAndTranslate(double dx, double dy)
{
    document_.Content().SaveAndTranslate(dx, dy);
}

void TPdfPagePainter::Restore()
{
    document_.Content().Restore();
}

void TPdfRecordedPage::FillRect(TColor color, double x, double y, double width, double height)
{
    TStep step;
    step.kind = TStepKind::kFillRect;
    step.color = color;
    step.x = x;
    step.y = y;
    step.width = width;
    step.height = height;
    steps_.push_back(step);
}

void TPdfRecordedPage::StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width,
                                  double height)
{
    // `flag` carries the dotting here and the boldness in a glyph step; the step's kind tells
    // which.
    TStep step;
    step.kind = TStepKind::kStrokeRect;
    step.color = color;
    step.lineWidth = lineWidth;
    step.flag = dotted;
    step.x = x;
    step.y = y;
    step.width = width;
    step.height = height;
    steps_.push_back(step);
}

void TPdfRecordedPage::SaveAndTranslate(double dx, double dy)
{
    TStep step;
    // The offset travels in `x` and `y`, where PaintOn reads it back.
    step.kind = TStepKind::kSaveAndTranslate;
    step.x = dx;
    step.y = dy;
    steps_.push_back(step);
}

void TPdfRecordedPage::Restore()
{
    TStep step;
    step.kind = TStepKind::kRestore;
    steps_.push_back(step);
}

// Copies the run, because the canvas reuses its glyph storage for the next text. The step itself
// does not say which run it shows: PaintOn pairs them by order, so each glyph step must add
// exactly one entry to `runs_`, even for a run without glyphs.
void TPdfRecordedPage::ShowGlyphs(const TPdfRunGlyphs& run, bool bold, bool italic, TColor color, double x,
                                  double baselineY)
{
    TStep step;
    step.kind = TStepKind::kShowGlyphs;
    step.flag = bold;
    step.italic = italic;
    step.color = color;
    step.x = x;
    step.y = baselineY;
    steps_.push_back(step);
    // The start is kept as an index, since `glyphs_` may move as it grows, and must be taken
    // before the insertion. After runs of 5 and 3 glyphs, the next starts at 8.
    TRun kept{run.face, run.baselineOffset, glyphs_.size(), run.glyphs.size(), -1};
    glyphs_.insert(glyphs_.end(), run.glyphs.begin(), run.glyphs.end());
    if (run.texts != nullptr || run.spans != nullptr) {
        // An entry left from an earlier drawing is reused when there is one, and the vector grows
        // only when all are taken.
        if (extrasCount_ == extras_.size()) {
            extras_.emplace_back();
        }
        TExtras& extras = extras_[extrasCount_];
        extras.hasTexts = run.texts != nullptr;
        extras.hasSpans = run.spans != nullptr;
        if (extras.hasTexts) {
            extras.texts = *run.texts;
        }
        if (extras.hasSpans) {
            extras.spans = *run.spans;
        }
        kept.extras = static_cast<int>(extrasCount_++);
    }
    runs_.push_back(kept);
}

// Replays without emptying the page, so it can be painted again: the writer may fail on it and the
// painter still draw it. It is not const because a target may write glyph ids into the spans it is
// given.
void TPdfRecordedPage::PaintOn(TPdfPageTarget& target)
{
    std::size_t run = 0;
    for (const TStep& step : steps_) {
        switch (step.kind) {
        case TStepKind::kFillRect:
            target.FillRect(step.color, step.x, step.y, step.width, step.height);
            break;
        case TStepKind::kStrokeRect:
            target.StrokeRect(step.color, step.lineWidth, step.flag, step.x, step.y, step.width, step.height);
            break;
        case TStepKind::kSaveAndTranslate:
            target.SaveAndTranslate(step.x, step.y);
            break;
        case TStepKind::kRestore:
            target.Restore();
            break;
        case TStepKind::kShowGlyphs: {
            // Advanced only by glyph steps, which keeps the runs in line with them.
            const TRun& kept = runs_[run++];
            TPdfRunGlyphs glyphs{kept.face, kept.baselineOffset,
                                 std::span<TPlacedGlyph>(glyphs_.data() + kept.firstGlyph, kept.glyphCount)};
            if (kept.extras >= 0) {
                const TExtras& extras = extras_[static_cast<std::size_t>(kept.extras)];
                // A reused entry can still hold an earlier run's texts or spans, so the two flags
                // decide what is passed on, not whether the vectors are empty.
                glyphs.texts = extras.hasTexts ? &extras.texts : nullptr;
                glyphs.spans = extras.hasSpans ? &extras.spans : nullptr;
            }
            target.ShowGlyphs(glyphs, step.flag, step.italic, step.color, step.x, step.y);
            break;
        }
        }
    }
}

void TPdfRecordedPage::Clear()
{
    steps_.clear();
    runs_.clear();
    glyphs_.clear();
    // The extras themselves are not destroyed, only counted as free, so their strings and vectors
    // keep their room.
    extrasCount_ = 0;
}

// Replays the page into this object, whose ShowGlyphs readies the faces' tables and whose UseGlyph
// answers for each glyph taken. `faces` and `states` are only pointed to and must stay unchanged
// until the call returns. A page that cannot be written leaves `written.written` unset here, with
// no operators taken.
void TPdfPageWriter::Write(TPdfRecordedPage& page, std::string_view pageTransform,
                           const std::vector<TPdfFaceUse>& faces, const std::vector<TPdfFaceState>& states,
                           TPdfWrittenPage& written)
{
    written.Clear();
    faces_ = &faces;
    states_ = &states;
    written_ = &written;
    failed_ = false;
    content_.Reset(pageTransform);
    page.PaintOn(*this);
    content_.EndText();
    // What a page that is not written taught is never checked by the document: forgotten, as
    // is every page's where the thread does not remember a face's glyphs.
    for (const TPdfWrittenPage::TFirstUse& use : written.firstUses) {
        // First uses name the page's own font numbers, so the face is found through the page's
        // font list.
        TFaceGlyphs& face =
            glyphs_[static_cast<std::size_t>(written.fonts[static_cast<std::size_t>(use.font)].first)];
        if (failed_ || !face.remembers) {
            face.widths[use.glyph] = -1;
            face.firstUnits[use.glyph] = 0;
            face.uses[use.glyph] = 0;
        }
    }
    // `inkBefore` has an entry for each face the page met, so these are the ones to read afresh
    // from the next page's states.
    for (const auto& [face, ink] : written.inkBefore) {
        glyphs_[static_cast<std::size_t>(face)].met = false;
    }
    if (!failed_) {
        content_.TakeOperators(written.operators);
        written.transformBytes = pageTransform.size();
        compressor_.Compress(written.operators, written.compressed);
        written.written = true;
    }
    // The pointers are to the caller's objects and would dangle after the call.
    faces_ = nullptr;
    states_ = nullptr;
    written_ = nullptr;
}

void TPdfPageWriter::FillRect(TColor color, double x, double y, double width, double height)
{
    content_.FillRect(color, x, y, width, height);
}

void TPdfPageWriter::StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width,
                                double height)
{
    content_.StrokeRect(color, lineWidth, dotted, x, y, width, height);
}

void TPdfPageWriter::SaveAndTranslate(double dx, double dy)
{
    content_.SaveAndTranslate(dx, dy);
}

void TPdfPageWriter::Restore()
{
    content_.Restore();
}

void TPdfPageWriter::ShowGlyphs(const TPdfRunGlyphs& run, bool bold, bool italic, TColor color, double x,
                                double baselineY)
{
    // Once the page has failed, later runs are skipped. Fills and frames still reach the content,
    // which is then dropped.
    if (failed_ || run.glyphs.empty()) {
        return;
    }
    if (run.face < 0 || static_cast<std::size_t>(run.face) >= faces_->size()) {
        failed_ = true;
        return;
    }
    const TPdfFaceUse& entry = (*faces_)[static_cast<std::size_t>(run.face)];
    // A negative document face is a gap the painter left for a face it has not met. A face that
    // came after the states were taken has no state to start from. Boxes and lookup by character
    // are done only by the painter.
    if (entry.documentFace < 0 || static_cast<std::size_t>(entry.documentFace) >= states_->size() || entry.boxes ||
        entry.byCharacter) {
        failed_ = true;
        return;
    }
    const auto face = static_cast<std::size_t>(entry.documentFace);
    if (glyphs_.size() <= face) {
        glyphs_.resize(face + 1);
    }
    TFaceGlyphs& glyphs = glyphs_[face];
    // Done once per page for each face: the ink starts from the document's, while the glyph tables
    // may carry over from the thread's earlier pages.
    if (!glyphs.met) {
        const TPdfFaceState& state = (*states_)[face];
        glyphs.met = true;
        glyphs.ink = state.ink;
        glyphs.data = state.data.get();
        // As many as the face has glyphs, not every id: a thread's tables are its own.
        const std::size_t count = std::max(1u, glyphs.data->GlyphCount());
        // Empty widths mean the thread has never used this face. This must be tested before the
        // widths are filled below; the ink marks, unlike the tables, are not reset when a conflict
        // appears.
        if (glyphs.widths.empty()) {
            glyphs.inkAdded.assign(count, false);
        }
        // `remembers` still holds the answer from the page before, so the tables are wiped once,
        // when the first conflict shows. From then on Write clears what each page taught.
        if (glyphs.widths.empty() || (glyphs.remembers && state.conflicts != 0)) {
            glyphs.widths.assign(count, -1);
            glyphs.firstUnits.assign(count, 0);
            glyphs.uses.assign(count, 0);
        }
        glyphs.remembers = state.conflicts == 0;
        // The two lists are filled together, so an index means the same face in both.
        written_->inkBefore.emplace_back(entry.documentFace, glyphs.ink);
        written_->remembered.push_back(glyphs.remembers);
    }
    // A glyph id beyond the face's glyphs is left to the document's tables, which hold every id.
    const std::size_t count = glyphs.widths.size();
    // UseGlyph indexes the tables by glyph id without a check of its own, so this must come before
    // any glyph is shown.
    if (std::any_of(run.glyphs.begin(), run.glyphs.end(),
                    [count](const TPlacedGlyph& glyph) { return glyph.glyph >= count; })) {
        failed_ = true;
        return;
    }
    content_.ShowGlyphs(FontOf(entry.documentFace, entry.emPixels), color, x, baselineY + run.baselineOffset,
                        run.glyphs, run.texts, bold && !entry.bold, italic && !entry.italic, run.spans);
}

// Numbers fonts within the page by first use: face 2 at 40 pixels gets 0, the same face at 60 gets
// 1, and 40 again finds 0.
int TPdfPageWriter::FontOf(int face, int emPixels)
{
    std::vector<std::pair<int, int>>& fonts = written_->fonts;
    for (std::size_t index = 0; index < fonts.size(); ++index) {
        if (fonts[index].first == face && fonts[index].second == emPixels) {
            return static_cast<int>(index);
        }
    }
    fonts.emplace_back(face, emPixels);
    return static_cast<int>(fonts.size()) - 1;
}

int TPdfPageWriter::FaceOfFont(int font) const
{
    return written_->fonts[static_cast<std::size_t>(font)].first;
}

int TPdfPageWriter::EmPixelsOfFont(int font) const
{
    // As the document makes a font: never less than a pixel.
    return std::max(1, written_->fonts[static_cast<std::size_t>(font)].second);
}

// The pointers lead into the face's vectors and hold until ShowGlyphs fills those anew for a later
// page.
TPdfGlyphLedger::TGlyphTables TPdfPageWriter::GlyphTables(int face)
{
    const TFaceGlyphs& glyphs = glyphs_[static_cast<std::size_t>(face)];
    return TGlyphTables{glyphs.widths.data(), glyphs.firstUnits.data(), glyphs.uses.data()};
}

// Takes a glyph for the page, noting its first use for the document to check. A zero unit is
// refused along with longer or empty text, because zero marks an unused glyph in `firstUnits`.
int TPdfPageWriter::UseGlyph(int font, const TPlacedGlyph& glyph, std::u16string_view text)
{
    if (text.size() != 1 || text[0] == 0) {
        failed_ = true;
        return 0;
    }
    TFaceGlyphs& face = glyphs_[static_cast<std::size_t>(FaceOfFont(font))];
    // A negative width marks a glyph not taken yet.
    if (face.widths[glyph.glyph] < 0) {
        face.widths[glyph.glyph] = PdfGlyphWidth(glyph.advance64, EmPixelsOfFont(font));
        face.firstUnits[glyph.glyph] = text[0];
        face.uses[glyph.glyph] = PdfGlyphUse(glyph.glyph, text[0], glyph.advance64, EmPixelsOfFont(font));
        written_->firstUses.push_back(TPdfWrittenPage::TFirstUse{font, glyph.glyph, glyph.advance64, text[0]});
        TGlyphBox box;
        if (!face.inkAdded[glyph.glyph] && face.data->GlyphBox(glyph.glyph, box)) {
            face.ink = WithGlyphInk(face.ink, box);
        }
        // Marked even when the glyph has no box, so that it is not looked up again, and not undone
        // when the page fails.
        face.inkAdded[glyph.glyph] = true;
    } else if (face.firstUnits[glyph.glyph] != text[0]) {
        // One glyph standing for two characters, such as a Latin A and a Greek Alpha sharing a
        // shape, is beyond what the page can settle alone.
        failed_ = true;
    }
    return 0;
}

// Covers the document's ink as the page began and that of the glyphs the page has added so far,
// scaled from font units to the font's pixels.
bool TPdfPageWriter::InkBox(int font, TPdfBox& box) const
{
    const TFaceGlyphs& face = glyphs_[static_cast<std::size_t>(FaceOfFont(font))];
    return InkBoxInPixels(face.ink, face.data->UnitsPerEm(), EmPixelsOfFont(font), box);
}

void TPdfPageWriter::UseSpans()
{
    written_->spans = true;
}

// Positions are distances from the baseline to the middle of the line, with y growing downwards.
// For a baseline at 100 and a thickness of 4, an underline position of 10 fills 108 to 112 and a
// strike-out position of 30 fills 68 to 72.
void TPdfCanvas::Decorate(const TPrintFontMetrics& metrics, TColor color, double x, double baselineY, double width)
{
    const double thickness = metrics.lineWidth;
    if (metrics.underline) {
        target_->FillRect(color, x, baselineY + metrics.underlinePosition - thickness / 2, width, thickness);
    }
    if (metrics.strikeOut) {
        target_->FillRect(color, x, baselineY - metrics.strikeOutPosition - thickness / 2, width, thickness);
    }
}

void TPdfCanvas::ShowRun(TPrintGlyphRun& run, const TPrintFontMetrics& metrics, TColor color, double x,
                         double baselineY)
{
    const bool spans = !run.spans.begins.empty() || !run.spans.ends.empty();
    target_->ShowGlyphs(TPdfRunGlyphs{run.face, run.baselineOffset, run.glyphs, run.texts.empty() ? nullptr : &run.texts,
                                      spans ? &run.spans : nullptr},
                        metrics.bold, metrics.italic, color, x, baselineY);
}

void TPdfCanvas::PlayTextOut(int x, int y, std::string_view text, const TFont& font, const TBrush& brush)
{
    // The flag is needed because the first font drawn with may equal the default one in
    // `metricsFont_`, whose metrics were never asked for.
    if (!metricsKnown_ || !(font == metricsFont_)) {
        metrics_ = fonts_.Metrics(font);
        metricsFont_ = font;
        metricsKnown_ = true;
    }
    const TPrintFontMetrics& metrics = metrics_;
    // Needs the text's width, so it runs after the glyphs are placed or shaped but before they are
    // shown: the cell's background must lie beneath them.
    const auto placed = [&](double width) {
        const TTextDrawing drawing = TextDrawing(x, y, metrics.ascent, metrics.descent, width, brush);
        if (drawing.cell) {
            target_->FillRect(drawing.cell->color, drawing.cell->left, drawing.cell->top,
                                         drawing.cell->width, drawing.cell->height);
        }
        return drawing;
    };
    std::int64_t width64 = 0;
    // The quick way, with one run at summed advances. When the fonts decline, the text is shaped
    // whole below. The width comes in 64ths of a pixel: 1920 is 30 pixels.
    if (fonts_.PlaceGlyphs(font, text, placed_, width64)) {
        const double width = static_cast<double>(width64) / 64.0;
        const TTextDrawing drawing = placed(width);
        ShowRun(placed_, metrics, font.Color(), drawing.baselineX, drawing.baselineY);
        Decorate(metrics, font.Color(), drawing.baselineX, drawing.baselineY, width);
        return;
    }
    const double width = fonts_.ShapeText(font, text, shaped_);
    const TTextDrawing drawing = placed(width);
    // All runs start from the same origin; their glyphs carry their own offsets within the text.
    // The lines are drawn once afterwards, over the whole width, so they do not break between
    // runs.
    for (TPrintGlyphRun& run : shaped_) {
        ShowRun(run, metrics, font.Color(), drawing.baselineX, drawing.baselineY);
    }
    Decorate(metrics, font.Color(), drawing.baselineX, drawing.baselineY, width);
}

void TPdfCanvas::PlayFillRect(const TRect& rect, const TBrush& brush)
{
    // No area means nothing to paint for this rectangle and brush.
    if (const std::optional<TPixelArea> area = FillRectArea(rect, brush)) {
        target_->FillRect(area->color, area->left, area->top, area->width, area->height);
    }
}

void TPdfCanvas::PlayRectangle(const TRect& rect, const TBrush& brush, const TPen& pen)
{
    const TRectangleDrawing drawing = RectangleDrawing(rect, brush, pen);
    // The fill goes first so that it does not cover the inner half of the frame.
    if (drawing.fill) {
        target_->FillRect(drawing.fill->color, drawing.fill->left, drawing.fill->top, drawing.fill->width,
                         drawing.fill->height);
    }
    if (drawing.frame) {
        const TFrameLine& frame = *drawing.frame;
        target_->StrokeRect(frame.color, frame.lineWidth, frame.dotted, frame.left, frame.top, frame.width,
                           frame.height);
    }
}

void TPdfCanvas::BeginPicture(int x, int y)
{
    target_->SaveAndTranslate(x, y);
}

void TPdfCanvas::EndPicture()
{
    target_->Restore();
}

// The picture's steps come back through this canvas's own Play methods, in coordinates relative to
// (x, y). BeginPicture and EndPicture must stay paired, or what follows would be drawn shifted.
void TPdfCanvas::DrawPicture(int x, int y, std::shared_ptr<const TMetafile> picture)
{
    BeginPicture(x, y);
    PlayPicture(*picture, *this);
    EndPicture();
}
