// A Qt face as the PDF writer embeds it: the face's own font file, which fontconfig names and
// whose header table must equal the face's, mapped by the writer; where no file is found (a
// face a program loaded from memory), Qt's copy of each table serves. A face Qt reads from a
// Type 1 font has no tables: the OpenType or TrueType file of the same family and style serves
// instead, with its own glyph ids, which the glyphs' characters give.
#pragma once

#include <QRawFont>

#include <string>

#include "platform/print/PdfDocument.h"

class TQtFontTables final : public TPdfFace {
public:
    explicit TQtFontTables(QRawFont face);

    std::string FilePath() const override { return path_; }
    unsigned FaceIndex() const override { return faceIndex_; }
    TFontTable Table(const char* tag) const override;
    std::string Name() const override;

    // Whether the file is another font file of the face's family and style, whose glyphs are
    // found by character rather than by Qt's glyph ids.
    bool ByCharacter() const { return byCharacter_; }

private:
    bool HoldsFace(const std::string& path, unsigned faceIndex) const;
    void FindFile();
    void FindTwin();

    QRawFont face_;
    std::string path_;
    unsigned faceIndex_ = 0;
    bool byCharacter_ = false;
};
