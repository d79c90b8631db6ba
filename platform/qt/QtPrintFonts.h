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
    std::unique_ptr<TPdfFace> ForeseenFace(const TFont& font) override;
    std::shared_ptr<const TPrintFontMeasures> Measures() override;
    void StartFrom(const std::shared_ptr<const TPrintFontMeasures>& measured) override;

    // A face as the print fonts describe it, read from Qt's face once and shared with the
    // print fonts of other threads, whose fonts of the face then need no face from Qt.
    struct TFaceDescription {
        // The face's font file as TQtFontTables names it.
        std::string filePath;
        unsigned faceIndex = 0;
        std::string fileName;
        TPrintFaceTraits traits;
    };
    using TFaceDescriptions =
        std::vector<std::pair<std::shared_ptr<const TQtFont::TFaceFacts>, std::shared_ptr<const TFaceDescription>>>;

private:
    int FaceNumber(const QRawFont& face);
    // The number of the face of `font`'s own, found by its facts where the font has no face
    // from Qt yet and the face is described already.
    int FontFaceNumber(const TQtFont& font);
    const TFaceDescription* Described(const TQtFont::TFaceFacts* facts) const;
    // What each glyph of one face's run in the shaped `line` of `text` stands for; the run's
    // glyphs stand for characters from `firstCharacter` on.
    static std::vector<TGlyphCharacters> GlyphCharacters(const QTextLine& line, const QString& text,
                                                         const std::vector<std::pair<qsizetype, qsizetype>>& characters,
                                                         const QRawFont& face, const QList<quint32>& indexes,
                                                         const QList<QPointF>& positions, std::size_t firstCharacter);

    TQtTextDevice textDevice_;
    // By face number: the face from Qt, or for the face of a font that had none from Qt yet,
    // no face and the font's facts.
    struct TFaceEntry {
        QRawFont face;
        // Held, so that the facts of no other font come at the same address.
        std::shared_ptr<const TQtFont::TFaceFacts> facts;
    };
    std::vector<TFaceEntry> faces_;
    // The faces of the fonts started from, described by the print fonts they were measured by;
    // in the fonts that measured, those of the fonts kept, described at the last Measures.
    TFaceDescriptions described_;
    // Kept between texts for their room.
    std::vector<TPlacedGlyph> placedAcrossFaces_;
    std::vector<TQtFont::TFaceSpan> faceSpans_;
};

// The print fonts a PDF-writing printer over Qt is made with.
std::unique_ptr<TPrintFonts> MakeQtPrintFonts();
