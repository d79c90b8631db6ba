// The print wing's fonts over Qt: glyphs from the font cache the printer's text device
// measures with, text shaped whole by Qt's layout, and each face's font file as fontconfig
// names it (QtFontTables.h).
#pragma once

#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/print/PrintFonts.h"
#include "platform/qt/QtTextDevice.h"

class QTextLine;

class TQtPrintFonts final : public TPrintFonts {
public:
    // The characters (indexes into the shaped text's characters) a glyph was drawn for, and whether it is the
    // face's own glyph of its one character.
    struct TGlyphCharacters {
        std::vector<std::size_t> characters;
        bool nominal = false;
    };
    const TTextDevice& TextDevice() const override { return textDevice_; }
    TPrintFontMetrics Metrics(const TFont& font) override;
    bool PlaceGlyphs(const TFont& font, std::string_view text, TPrintGlyphRun& run, std::int64_t& width64) override;
    double ShapeText(const TFont& font, std::string_view text, std::vector<TPrintGlyphRun>& runs) override;
    TPrintFace Face(int face) override;
    std::shared_ptr<const TPrintFontMeasures> Measures() override;
    void StartFrom(const std::shared_ptr<const TPrintFontMeasures>& measured) override;

private:
    int FaceNumber(const QRawFont& face);
    // What each glyph of one face's run in the shaped `line` of `text` stands for; the run's
    // glyphs stand for characters from `firstCharacter` on.
    static std::vector<TGlyphCharacters> GlyphCharacters(const QTextLine& line, const QString& text,
                                                         const std::vector<std::pair<qsizetype, qsizetype>>& characters,
                                                         const QRawFont& face, const QList<quint32>& indexes,
                                                         const QList<QPointF>& positions, std::size_t firstCharacter);

    TQtTextDevice textDevice_;
    // By face number.
    std::vector<QRawFont> faces_;
    // Kept between texts for their room.
    std::vector<TPlacedGlyph> placedAcrossFaces_;
    std::vector<TQtFont::TFaceSpan> faceSpans_;
};

// The print fonts a PDF-writing printer over Qt is made with.
std::unique_ptr<TPrintFonts> MakeQtPrintFonts();
