/*
 * Finds the font file behind a Qt raw font through fontconfig, and serves the face's tables and
 * name from Qt. The constructor does the whole search: a face with a head table goes to FindFile,
 * which accepts a listed file once HoldsFace finds an equal head table in it, and a face without
 * one goes to FindTwin, which takes the first file of a suitable format. Both set the path and
 * face index together; with no match the path stays empty.
 */
#include "platform/qt/QtFontTables.h"

#include "platform/qt/QtBridge.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <QByteArray>

#include <memory>
#include <utility>

namespace {

// Up to `length` bytes of the file from `offset`.
std::string ReadAt(int fileDescriptor, std::uint64_t offset, std::size_t length)
{
    std::string bytes(length, '\0');
    std::size_t done = 0;
    // pread may deliver less than asked, so the loop goes on until the length is reached. End of
    // file or an error ends it early, and callers notice by the shorter string.
    while (done < length) {
        const ssize_t count =
            ::pread(fileDescriptor, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (count <= 0) {
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

struct TFontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct TPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct TObjectSetDeleter {
    void operator()(FcObjectSet* objects) const { FcObjectSetDestroy(objects); }
};
// Closes a descriptor held in a heap-allocated int, so that each return from HoldsFace after the
// open closes the file.
struct TFileDeleter {
    void operator()(const int* file) const
    {
        ::close(*file);
        delete file;
    }
};

struct TListedFace {
    std::string path;
    unsigned index = 0;
    std::string format;
};

// The faces fontconfig lists for the family (and style, where given), with their files.
std::vector<TListedFace> ListFaces(const QString& family, const QString& style)
{
    std::vector<TListedFace> listed;
    const std::unique_ptr<FcPattern, TPatternDeleter> pattern(FcPatternCreate());
    const QByteArray familyBytes = family.toUtf8();
    const QByteArray styleBytes = style.toUtf8();
    // An empty family gives no faces, since a pattern without a family would match fonts of any
    // name. An empty style is left out of the pattern, so all styles of the family match.
    if (!pattern || familyBytes.isEmpty() ||
        !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(familyBytes.constData())) ||
        (!styleBytes.isEmpty() &&
         !FcPatternAddString(pattern.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(styleBytes.constData())))) {
        return listed;
    }
    const std::unique_ptr<FcObjectSet, TObjectSetDeleter> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr));
    const std::unique_ptr<FcFontSet, TFontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts) {
        return listed;
    }
    for (int index = 0; index < fonts->nfont; ++index) {
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        int faceIndex = 0;
        if (FcPatternGetString(fonts->fonts[index], FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        // Index and format are optional: a missing index stays 0 and a missing format becomes an
        // empty string. Only a face without a file is skipped.
        FcPatternGetInteger(fonts->fonts[index], FC_INDEX, 0, &faceIndex);
        FcPatternGetString(fonts->fonts[index], FC_FONTFORMAT, 0, &format);
        // The low 16 bits are the face's place in its file; fontconfig keeps a variable font's
        // named instance in the high ones, so 0x20001 gives face 1. The strings are copied because
        // they belong to the font set, which is freed on return.
        listed.push_back(TListedFace{reinterpret_cast<const char*>(file), static_cast<unsigned>(faceIndex & 0xFFFF),
                                     format == nullptr ? std::string() : reinterpret_cast<const char*>(format)});
    }
    return listed;
}

// The family as fontconfig names it: Qt tells apart families of the same name from several
// foundries as "Nimbus Mono PS [urw]", a name no font file has.
QString FontconfigFamily(const QRawFont& face)
{
    QString family = FamilyOf(face);
    if (family.endsWith(u']')) {
        const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
        // "Nimbus Mono PS [urw]" is cut at position 14. A name that begins with the bracket part
        // is kept whole, as cutting it would leave an empty family.
        if (open > 0) {
            family.truncate(open);
        }
    }
    return family;
}

} // namespace

TQtFontTables::TQtFontTables(QRawFont face) : face_(std::move(face))
{
    // The face of boxes has no file: its glyphs go as outlines.
    if (IsBoxFace(face_)) {
        return;
    }
    if (face_.fontTable("head").isEmpty()) {
        FindTwin();
    } else {
        FindFile();
    }
}

bool TQtFontTables::HoldsFace(const std::string& path, unsigned faceIndex) const
{
    const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
        return false;
    }
    const std::unique_ptr<const int, TFileDeleter> file(new int(opened));
    // A collection (ttcf) lists where each of its faces' table directories starts.
    std::uint64_t directoryOffset = 0;
    const std::string header = ReadAt(opened, 0, 12);
    if (header.size() == 12 && header.compare(0, 4, "ttcf") == 0) {
        // The 12-byte header is followed by a 4-byte offset for each face, so face 2 has its
        // offset at byte 20. An index at or beyond the header's face count is refused.
        const std::string offset = ReadAt(opened, 12 + 4 * static_cast<std::uint64_t>(faceIndex), 4);
        if (faceIndex >= ReadFontNumber(header, 8, 4) || offset.size() != 4) {
            return false;
        }
        directoryOffset = ReadFontNumber(offset, 0, 4);
    }
    const std::string tableCount = ReadAt(opened, directoryOffset, 12);
    if (tableCount.size() != 12) {
        return false;
    }
    // The directory starts with 12 bytes, the table count at byte 4, followed by 16 bytes per
    // table: tag, checksum, offset at 8 and length at 12. A file that is no collection has its
    // directory at offset 0.
    const std::size_t count = ReadFontNumber(tableCount, 4, 2);
    const std::string entries = ReadAt(opened, directoryOffset + 12, count * 16);
    // The file holds this face when its header table, with the face's revision, dates and
    // checksum, is the one Qt reads.
    const QByteArray faceHead = face_.fontTable("head");
    // The bound leaves out an entry cut short by the end of the file.
    for (std::size_t entry = 0; entry + 16 <= entries.size(); entry += 16) {
        if (entries.compare(entry, 4, "head") == 0) {
            return ReadAt(opened, ReadFontNumber(entries, entry + 8, 4), ReadFontNumber(entries, entry + 12, 4)) ==
                   faceHead.toStdString();
        }
    }
    return false;
}

// Asks for the family in all styles, since the comparison of head tables already tells the styles
// apart. The first match ends the search.
void TQtFontTables::FindFile()
{
    for (const TListedFace& listed : ListFaces(FontconfigFamily(face_), QString())) {
        if (HoldsFace(listed.path, listed.index)) {
            path_ = listed.path;
            faceIndex_ = listed.index;
            return;
        }
    }
}

// With no head table to compare, the style name narrows the list instead, and other formats, such
// as Type 1 itself, are passed over. The flag tells users of the face that Qt's glyph ids do not
// apply to this file.
void TQtFontTables::FindTwin()
{
    for (const TListedFace& listed : ListFaces(FontconfigFamily(face_), face_.styleName())) {
        if (listed.format == "CFF" || listed.format == "TrueType") {
            path_ = listed.path;
            faceIndex_ = listed.index;
            byCharacter_ = true;
            return;
        }
    }
}

TFontTable TQtFontTables::Table(const char* tag) const
{
    // The shared pointer keeps the bytes alive as long as the table is held. Moving the pointer
    // leaves the array where it is, so the view taken before the move stays valid.
    auto table = std::make_shared<const QByteArray>(face_.fontTable(tag));
    const std::string_view bytes(table->constData(), static_cast<std::size_t>(table->size()));
    return TFontTable(std::move(table), bytes);
}

std::string TQtFontTables::Name() const
{
    return (FamilyOf(face_) + "-" + face_.styleName()).toStdString();
}
