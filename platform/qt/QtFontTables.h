// A Qt face's tables for embedding in a PDF file. They are read from the face's own file, which
// fontconfig names and whose header table must equal the face's, a range at a time, so that a
// job reads the few glyphs it uses of a glyph table of megabytes. Where no file is found (a face
// a program loaded from memory), Qt's copy of each whole table serves.
#pragma once

#include <QRawFont>

#include <cstdint>
#include <map>
#include <string>

#include "platform/print/PdfDocument.h"

class TQtFontTables final : public TPdfFace {
public:
    explicit TQtFontTables(QRawFont face);
    TQtFontTables(const TQtFontTables&) = delete;
    TQtFontTables& operator=(const TQtFontTables&) = delete;
    ~TQtFontTables() override;

    TFontTable Table(const char* tag) const override;
    std::size_t TableLength(const char* tag) const override;
    std::string TableBytes(const char* tag, std::size_t offset, std::size_t length) const override;
    std::string Name() const override;

    // Whether the tables come from the face's file.
    bool ReadsFile() const { return fileDescriptor_ >= 0; }

private:
    struct TEntry {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    bool OpenMatchingFile(const std::string& path, int faceIndex);
    const TEntry* Find(const char* tag) const;

    QRawFont face_;
    int fileDescriptor_ = -1;
    // By tag, as big-endian 32-bit numbers: where each table lies in the file.
    std::map<std::uint32_t, TEntry> directory_;
};
