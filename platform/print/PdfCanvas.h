// The printed page's surface over our own PDF writer. Text goes in as the glyphs of the font's
// own face at the summed advances it was measured with, one run per text, so that print places
// every glyph where the preview does; text that is measured whole (kerning, fallback faces,
// synthesised styles) is shaped by Qt once and its glyphs placed where Qt puts them. Every glyph
// goes with the characters it stands for. Fills and frames follow the painting of pictures on
// screen.
#pragma once

#include <QRawFont>

#include <memory>
#include <utility>
#include <vector>

#include "platform/Canvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/qt/QtTextDevice.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <string>

class QFont;
class QFontMetricsF;
class QTextLine;

class TQtPdfCanvas final : public TCanvas, private TPicturePlayer {
public:
    TQtPdfCanvas(TPdfDocument& document, const TQtTextDevice& textDevice) : document_(document), textDevice_(textDevice)
    {}

    void TextOut(int x, int y, std::string_view text) override { PlayTextOut(x, y, text, Font(), Brush()); }
    void FillRect(const TRect& rect) override { PlayFillRect(rect, Brush()); }
    void Rectangle(int left, int top, int right, int bottom) override
    {
        PlayRectangle(TRect{left, top, right, bottom}, Brush(), Pen());
    }

protected:
    TSize MeasureText(std::string_view text) override { return textDevice_.TextExtent(Font(), text); }
    bool MeasureAdvances(std::string_view text, std::int32_t* advances64) override
    {
        return textDevice_.CharacterAdvances(Font(), text, advances64);
    }
    void DrawPicture(int x, int y, std::shared_ptr<const TMetafile> picture) override;

private:
    struct TFaceEntry {
        QRawFont face;
        int documentFace = 0;
        bool bold = false;
        bool italic = false;
        // Glyphs are found in the embedded face by their characters, not Qt's ids.
        bool byCharacter = false;
    };

    void PlayTextOut(int x, int y, std::string_view text, const TFont& font, const TBrush& brush) override;
    void PlayFillRect(const TRect& rect, const TBrush& brush) override;
    void PlayRectangle(const TRect& rect, const TBrush& brush, const TPen& pen) override;
    void BeginPicture(int x, int y) override;
    void EndPicture() override;

    // `glyphs` of `face` from (x, baselineY), in the text's colour, each standing for its
    // `texts` entry (or its character where `texts` is null).
    void ShowGlyphs(const QRawFont& face, std::vector<TPlacedGlyph>& glyphs, const std::vector<std::u16string>* texts,
                    const QFont& requested, TColor color, double x, double baselineY);
    void ShowShapedText(const QFont& qfont, const QString& text, TColor color, double x, double baselineY);
    // What each glyph of one face's run in the shaped `line` of `text` stands for.
    static std::vector<std::u16string> GlyphTexts(const QTextLine& line, const QString& text,
                                                  const std::vector<std::pair<qsizetype, qsizetype>>& characters,
                                                  const QRawFont& face, const QList<quint32>& indexes,
                                                  const QList<QPointF>& positions);
    void Decorate(const QFont& qfont, const QFontMetricsF& metrics, TColor color, double x, double baselineY,
                  double width);
    const TFaceEntry& FaceEntry(const QRawFont& face);

    TPdfDocument& document_;
    const TQtTextDevice& textDevice_;
    std::vector<TFaceEntry> faces_;
    // Reused from text to text: the glyphs of the one being drawn, placed at summed advances
    // or as Qt shaped them.
    std::vector<TPlacedGlyph> placed_;
    std::vector<TPlacedGlyph> shaped_;
    std::vector<std::u16string> shapedTexts_;
};
