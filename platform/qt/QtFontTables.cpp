#include "platform/qt/QtFontTables.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <QByteArray>

#include <memory>
#include <utility>

namespace {

std::uint32_t TagNumber(const char* tag)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(tag[3]));
}

// Up to `length` bytes of the file from `offset`.
std::string ReadAt(int fileDescriptor, std::uint64_t offset, std::size_t length)
{
    std::string bytes(length, '\0');
    std::size_t done = 0;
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

} // namespace

TQtFontTables::TQtFontTables(QRawFont face) : face_(std::move(face))
{
    const std::unique_ptr<FcPattern, TPatternDeleter> pattern(FcPatternCreate());
    const QByteArray family = face_.familyName().toUtf8();
    if (!pattern || family.isEmpty() ||
        !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()))) {
        return;
    }
    const std::unique_ptr<FcObjectSet, TObjectSetDeleter> objects(FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr));
    const std::unique_ptr<FcFontSet, TFontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts) {
        return;
    }
    for (int index = 0; index < fonts->nfont && fileDescriptor_ < 0; ++index) {
        FcChar8* file = nullptr;
        int faceIndex = 0;
        if (FcPatternGetString(fonts->fonts[index], FC_FILE, 0, &file) != FcResultMatch) {
            continue;
        }
        FcPatternGetInteger(fonts->fonts[index], FC_INDEX, 0, &faceIndex);
        OpenMatchingFile(reinterpret_cast<const char*>(file), faceIndex & 0xFFFF);
    }
}

TQtFontTables::~TQtFontTables()
{
    if (fileDescriptor_ >= 0) {
        ::close(fileDescriptor_);
    }
}

bool TQtFontTables::OpenMatchingFile(const std::string& path, int faceIndex)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    // A collection (ttcf) lists where each of its faces' table directories starts.
    std::uint64_t directoryOffset = 0;
    const std::string header = ReadAt(file, 0, 12);
    if (header.size() == 12 && header.compare(0, 4, "ttcf") == 0) {
        const std::uint32_t faces = ReadFontNumber(header, 8, 4);
        const std::string offset = ReadAt(file, 12 + 4 * static_cast<std::uint64_t>(faceIndex), 4);
        if (static_cast<std::uint32_t>(faceIndex) >= faces || offset.size() != 4) {
            ::close(file);
            return false;
        }
        directoryOffset = ReadFontNumber(offset, 0, 4);
    }
    const std::string tableCount = ReadAt(file, directoryOffset, 12);
    std::map<std::uint32_t, TEntry> directory;
    if (tableCount.size() == 12) {
        const std::size_t count = ReadFontNumber(tableCount, 4, 2);
        const std::string entries = ReadAt(file, directoryOffset + 12, count * 16);
        for (std::size_t entry = 0; entry + 16 <= entries.size(); entry += 16) {
            directory[ReadFontNumber(entries, entry, 4)] =
                TEntry{ReadFontNumber(entries, entry + 8, 4), ReadFontNumber(entries, entry + 12, 4)};
        }
    }
    // The file holds this face when its header table, with the face's revision, dates and
    // checksum, is the one Qt reads.
    const auto head = directory.find(TagNumber("head"));
    const QByteArray faceHead = face_.fontTable("head");
    if (head == directory.end() || faceHead.isEmpty() ||
        ReadAt(file, head->second.offset, head->second.length) != faceHead.toStdString()) {
        ::close(file);
        return false;
    }
    fileDescriptor_ = file;
    directory_ = std::move(directory);
    return true;
}

const TQtFontTables::TEntry* TQtFontTables::Find(const char* tag) const
{
    const auto found = directory_.find(TagNumber(tag));
    return found == directory_.end() ? nullptr : &found->second;
}

TFontTable TQtFontTables::Table(const char* tag) const
{
    if (ReadsFile()) {
        const TEntry* entry = Find(tag);
        auto bytes = std::make_shared<const std::string>(
            entry == nullptr ? std::string() : ReadAt(fileDescriptor_, entry->offset, entry->length));
        const std::string_view view(*bytes);
        return TFontTable(std::move(bytes), view);
    }
    auto table = std::make_shared<const QByteArray>(face_.fontTable(tag));
    const std::string_view bytes(table->constData(), static_cast<std::size_t>(table->size()));
    return TFontTable(std::move(table), bytes);
}

std::size_t TQtFontTables::TableLength(const char* tag) const
{
    if (ReadsFile()) {
        const TEntry* entry = Find(tag);
        return entry == nullptr ? 0 : entry->length;
    }
    return TFontTables::TableLength(tag);
}

std::string TQtFontTables::TableBytes(const char* tag, std::size_t offset, std::size_t length) const
{
    if (ReadsFile()) {
        const TEntry* entry = Find(tag);
        if (entry == nullptr || offset >= entry->length) {
            return std::string();
        }
        return ReadAt(fileDescriptor_, entry->offset + offset, std::min<std::uint64_t>(length, entry->length - offset));
    }
    return TFontTables::TableBytes(tag, offset, length);
}

std::string TQtFontTables::Name() const
{
    return (face_.familyName() + "-" + face_.styleName()).toStdString();
}
