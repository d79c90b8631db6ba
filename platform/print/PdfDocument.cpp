#include "platform/print/PdfDocument.h"

#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/print/TrueTypeSubset.h"

namespace {

// Every stream is compressed at libdeflate's fastest level: a job's time is its pages and, on a
// short job, the font. Better levels save little on text drawn as glyph ids and on glyph
// outlines: 4 MB of Japanese text gave 4.70 MB of PDF at level 1 and 4.59 MB at level 6, in a
// third more time; its font subset 349 KB in 5.3 ms at level 1, 338 KB in 9.2 ms at level 6.
constexpr int kCompressionLevel = 1;

struct TCompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using TCompressor = std::unique_ptr<libdeflate_compressor, TCompressorDeleter>;

TCompressor MakeCompressor()
{
    return TCompressor(libdeflate_alloc_compressor(kCompressionLevel));
}

// `data` in the zlib format into `out`; false, with `out` empty, where it cannot be compressed.
bool Compress(const TCompressor& compressor, std::string_view data, std::string& out)
{
    out.clear();
    if (!compressor) {
        return false;
    }
    out.resize(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
    return !out.empty();
}
constexpr std::size_t kWriteBufferBytes = 64 << 10;
constexpr std::size_t kGlyphIds = 1 << 16;

void AppendNumber(std::string& out, double value)
{
    char digits[32];
    const double rounded = std::round(value);
    std::to_chars_result result{};
    if (std::abs(value - rounded) < 1e-9 && std::abs(rounded) < 1e15) {
        result = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(rounded));
    } else {
        result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
        while (result.ptr[-1] == '0') {
            --result.ptr;
        }
        if (result.ptr[-1] == '.') {
            --result.ptr;
        }
    }
    out.append(digits, result.ptr);
}

void AppendInteger(std::string& out, long long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

void AppendHex16(std::string& out, unsigned value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back(kHex[(value >> 12) & 0xF]);
    out.push_back(kHex[(value >> 8) & 0xF]);
    out.push_back(kHex[(value >> 4) & 0xF]);
    out.push_back(kHex[value & 0xF]);
}

// A text string as UTF-16 with its byte order mark, in hexadecimal.
void AppendUtf16String(std::string& out, std::u16string_view text)
{
    out += "<FEFF";
    for (const char16_t unit : text) {
        AppendHex16(out, unit);
    }
    out += '>';
}

// A colour as the operator that sets it: a gray level where red, green and blue agree (`g`,
// `G`), else the three (`rg`, `RG`), each 0 to 1.
void AppendColor(std::string& out, TColor color, bool stroke)
{
    const unsigned red = color & 0xFF;
    const unsigned green = (color >> 8) & 0xFF;
    const unsigned blue = (color >> 16) & 0xFF;
    const auto level = [&out](unsigned value) {
        AppendNumber(out, std::round(static_cast<double>(value) / 255.0 * 1000) / 1000);
        out += ' ';
    };
    if (red == green && green == blue) {
        level(red);
        out += stroke ? "G\n" : "g\n";
        return;
    }
    level(red);
    level(green);
    level(blue);
    out += stroke ? "RG\n" : "rg\n";
}

// A glyph id as the two bytes of a literal string, escaped where the string's syntax needs it;
// a line end is escaped too, since a reader turns a bare one into a line feed.
void AppendGlyphCode(std::string& out, unsigned glyph)
{
    for (const unsigned byte : {(glyph >> 8) & 0xFF, glyph & 0xFF}) {
        switch (byte) {
        case '(':
        case ')':
        case '\\':
            out += '\\';
            out += static_cast<char>(byte);
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += static_cast<char>(byte);
        }
    }
}

int ReadSigned16(std::string_view table, std::size_t offset)
{
    return static_cast<std::int16_t>(ReadFontNumber(table, offset, 2));
}

// A font name as PDF names may spell it: letters, digits and hyphens.
std::string NameToken(const std::string& name)
{
    std::string token;
    for (const char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            token += c;
        }
    }
    return token;
}

// The face's PostScript name (name 6 of its naming table, in Unicode or Macintosh Roman), else
// its family and style.
std::string PostScriptName(const TPdfFace& face)
{
    const TFontTable table = face.Table("name");
    const std::string_view names = table.Bytes();
    const std::size_t count = ReadFontNumber(names, 2, 2);
    const std::size_t strings = ReadFontNumber(names, 4, 2);
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t record = 6 + index * 12;
        const std::uint32_t platform = ReadFontNumber(names, record, 2);
        const std::uint32_t nameId = ReadFontNumber(names, record + 6, 2);
        const std::size_t length = ReadFontNumber(names, record + 8, 2);
        const std::size_t offset = strings + ReadFontNumber(names, record + 10, 2);
        if (nameId != 6 || length == 0 || offset + length > names.size()) {
            continue;
        }
        std::string name;
        const bool wide = platform == 0 || platform == 3;
        for (std::size_t at = wide ? 1 : 0; at < length; at += wide ? 2 : 1) {
            name += names[offset + at];
        }
        if (!NameToken(name).empty()) {
            return name;
        }
    }
    return face.Name();
}

} // namespace

struct TPdfDocument::TFace {
    std::unique_ptr<TPdfFace> source;
    std::string key;
    bool embeddable = false;
    // By glyph id: the UTF-16 unit it was first drawn for, 0 where none.
    std::vector<char16_t> characters;
};

struct TPdfDocument::TFont {
    int face = 0;
    int emPixels = 0;
    // By glyph id: its advance in 1/64 pixel as first drawn, -1 where unused.
    std::vector<std::int32_t> advances64;
};

// --- page content -------------------------------------------------------------------------

void TPdfPageContent::Reset(std::string_view pageTransform)
{
    operators_.assign(pageTransform);
    fillColor_ = -1;
    strokeColor_ = -1;
    textFont_ = -1;
}

void TPdfPageContent::Number(double value)
{
    AppendNumber(operators_, value);
    operators_ += ' ';
}

void TPdfPageContent::SetFillColor(TColor color)
{
    if (fillColor_ != static_cast<std::int64_t>(color)) {
        AppendColor(operators_, color, false);
        fillColor_ = color;
    }
}

void TPdfPageContent::SetStrokeColor(TColor color)
{
    if (strokeColor_ != static_cast<std::int64_t>(color)) {
        AppendColor(operators_, color, true);
        strokeColor_ = color;
    }
}

void TPdfPageContent::FillRect(TColor color, double x, double y, double width, double height)
{
    SetFillColor(color);
    Number(x);
    Number(y);
    Number(width);
    Number(height);
    operators_ += "re f\n";
}

void TPdfPageContent::StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width,
                                 double height)
{
    SetStrokeColor(color);
    operators_ += "q ";
    Number(lineWidth);
    operators_ += "w ";
    if (dotted) {
        // One dot and two gaps of the line's width, one pixel for the thinnest line.
        const double dot = lineWidth > 0 ? lineWidth : 1;
        operators_ += '[';
        Number(dot);
        AppendNumber(operators_, 2 * dot);
        operators_ += "] 0 d ";
    }
    Number(x);
    Number(y);
    Number(width);
    Number(height);
    operators_ += "re S Q\n";
}

void TPdfPageContent::ShowGlyphs(int font, TColor color, double x, double baselineY,
                                 const std::vector<TPlacedGlyph>& glyphs, bool syntheticBold, bool syntheticItalic)
{
    if (glyphs.empty()) {
        return;
    }
    const int emPixels = document_.fonts_[static_cast<std::size_t>(font)]->emPixels;
    SetFillColor(color);
    if (syntheticBold) {
        SetStrokeColor(color);
        operators_ += "2 Tr ";
        Number(emPixels / 30.0);
        operators_ += "w ";
    }
    operators_ += "BT ";
    if (textFont_ != font) {
        operators_ += "/F";
        AppendInteger(operators_, font);
        operators_ += ' ';
        AppendInteger(operators_, emPixels);
        operators_ += " Tf ";
        textFont_ = font;
    }
    // Glyph space grows upwards and the page's pixels downwards: the text matrix turns glyphs
    // upright, and slants them for a synthesised italic.
    operators_ += syntheticItalic ? "1 0 0.2 -1 " : "1 0 0 -1 ";
    Number(x);
    Number(baselineY);
    operators_ += "Tm [(";
    // The pen moves by each glyph's advance as the font's widths give it; where a glyph is
    // placed elsewhere, the gap is written in thousandths of the em, negated as TJ takes it.
    std::int64_t pen64 = 0;
    for (const TPlacedGlyph& glyph : glyphs) {
        document_.UseGlyph(font, glyph);
        if (glyph.x64 != pen64) {
            operators_ += ") ";
            AppendNumber(operators_, -static_cast<double>(glyph.x64 - pen64) * 1000.0 / (64.0 * emPixels));
            operators_ += " (";
        }
        AppendGlyphCode(operators_, glyph.glyph);
        pen64 = glyph.x64 + document_.Advance64(font, glyph.glyph);
    }
    operators_ += ")] TJ ET\n";
    if (syntheticBold) {
        operators_ += "0 Tr\n";
    }
}

void TPdfPageContent::MoveTo(double x, double y)
{
    Number(x);
    Number(y);
    operators_ += "m ";
}

void TPdfPageContent::LineTo(double x, double y)
{
    Number(x);
    Number(y);
    operators_ += "l ";
}

void TPdfPageContent::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    for (const double value : {x1, y1, x2, y2, x3, y3}) {
        Number(value);
    }
    operators_ += "c ";
}

void TPdfPageContent::FillPath(TColor color)
{
    operators_ += '\n';
    SetFillColor(color);
    operators_ += "f\n";
}

void TPdfPageContent::BeginActualText(std::u16string_view text)
{
    operators_ += "/Span <</ActualText ";
    AppendUtf16String(operators_, text);
    operators_ += ">> BDC\n";
}

void TPdfPageContent::EndActualText()
{
    operators_ += "EMC\n";
}

void TPdfPageContent::MarkTextPlace(double x, double baselineY, double width, int emPixels)
{
    if (width <= 0 || emPixels <= 0) {
        return;
    }
    document_.textPlaceMarked_ = true;
    // The mark font's one glyph draws nothing and is half an em wide, the width readers take
    // for an average glyph when they guess a Type 3 font's size: scaled to the text's width.
    // No q/Q around it: readers size the span's text by the text state at its end.
    operators_ += "BT 3 Tr /Mark ";
    AppendInteger(operators_, emPixels);
    operators_ += " Tf ";
    Number(width * 200.0 / emPixels);
    operators_ += "Tz 1 0 0 -1 ";
    Number(x);
    Number(baselineY);
    operators_ += "Tm <00> Tj 0 Tr 100 Tz ET\n";
    textFont_ = -1;
}

void TPdfPageContent::SaveAndTranslate(double dx, double dy)
{
    operators_ += "q 1 0 0 1 ";
    Number(dx);
    Number(dy);
    operators_ += "cm\n";
    // What is set inside may differ from what is restored.
    fillColor_ = -1;
    strokeColor_ = -1;
    textFont_ = -1;
}

void TPdfPageContent::Restore()
{
    operators_ += "Q\n";
    fillColor_ = -1;
    strokeColor_ = -1;
    textFont_ = -1;
}

// --- document -----------------------------------------------------------------------------

TPdfDocument::TPdfDocument(int fileDescriptor, std::u16string_view title)
    : fileDescriptor_(fileDescriptor),
      objectOffsets_(kFixedObjects, 0),
      content_(*this)
{
    buffer_.reserve(2 * kWriteBufferBytes);
    // The binary comment tells transfer programs that the file is not text.
    Write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    BeginObject(kInfo);
    std::string info = "<</Producer (PrintPreview) /Title ";
    AppendUtf16String(info, title);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) {
        char stamp[32];
        if (std::strftime(stamp, sizeof stamp, "D:%Y%m%d%H%M%SZ", &utc) > 0) {
            info += " /CreationDate (";
            info += stamp;
            info += ')';
        }
    }
    info += ">>\nendobj\n";
    Write(info);
}

int TPdfDocument::NewObject()
{
    objectOffsets_.push_back(0);
    return static_cast<int>(objectOffsets_.size());
}

void TPdfDocument::Write(std::string_view bytes)
{
    buffer_.append(bytes);
    written_ += bytes.size();
    if (buffer_.size() >= kWriteBufferBytes) {
        Flush();
    }
}

bool TPdfDocument::Flush()
{
    std::size_t done = 0;
    while (errorNumber_ == 0 && done < buffer_.size()) {
        const ssize_t count = ::write(fileDescriptor_, buffer_.data() + done, buffer_.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            errorNumber_ = count < 0 ? errno : ENOSPC;
            failureReason_ = std::generic_category().message(errorNumber_);
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    buffer_.clear();
    return errorNumber_ == 0;
}

void TPdfDocument::BeginObject(int object)
{
    objectOffsets_[static_cast<std::size_t>(object - 1)] = written_;
    std::string header;
    AppendInteger(header, object);
    header += " 0 obj\n";
    Write(header);
}

// A page's content as it was made and compressed, with the page's size.
struct TPdfDocument::TMadePage {
    std::string content;
    // Empty where the content could not be compressed: it is then written as it is.
    std::string compressed;
    double widthPoints = 0;
    double heightPoints = 0;
};

// Compresses one page's content at a time on a thread of its own, while the next page is made.
// The page is the compressor's from Submit until Take returns, the document's otherwise.
class TPdfDocument::TPageCompressor {
public:
    using TPage = TMadePage;

    TPageCompressor() : thread_([this] { Run(); }) {}
    TPageCompressor(const TPageCompressor&) = delete;
    TPageCompressor& operator=(const TPageCompressor&) = delete;
    ~TPageCompressor()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    bool Busy() const { return busy_; }
    // Only when not Busy().
    void Submit(TPage page)
    {
        {
            const std::lock_guard lock(mutex_);
            page_ = std::move(page);
            busy_ = true;
            done_ = false;
        }
        changed_.notify_all();
    }
    // Waits for the page submitted last.
    TPage Take()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
        busy_ = false;
        done_ = false;
        return std::move(page_);
    }

private:
    void Run()
    {
        const TCompressor compressor = MakeCompressor();
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return stopping_ || (busy_ && !done_); });
            if (stopping_) {
                return;
            }
            TPage& page = page_;
            lock.unlock();
            Compress(compressor, page.content, page.compressed);
            lock.lock();
            done_ = true;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_; busy_ is read and written by the document's thread only.
    TPage page_;
    bool busy_ = false;
    bool done_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

TPdfDocument::~TPdfDocument() = default;

void TPdfDocument::WriteStream(int object, std::string_view data, std::string_view extraEntries)
{
    const bool compressed = Compress(MakeCompressor(), data, compressed_);
    WriteStreamObject(object, compressed ? std::string_view(compressed_) : data, compressed, extraEntries);
}

void TPdfDocument::WriteStreamObject(int object, std::string_view body, bool compressed, std::string_view extraEntries)
{
    BeginObject(object);
    std::string header = "<</Length ";
    AppendInteger(header, static_cast<long long>(body.size()));
    if (compressed) {
        header += " /Filter /FlateDecode";
    }
    header += extraEntries;
    header += ">>\nstream\n";
    Write(header);
    Write(body);
    Write("\nendstream\nendobj\n");
}

int TPdfDocument::Face(const std::string& key, const std::function<std::unique_ptr<TPdfFace>()>& makeFace)
{
    for (std::size_t index = 0; index < faces_.size(); ++index) {
        if (faces_[index]->key == key) {
            return static_cast<int>(index);
        }
    }
    auto face = std::make_unique<TFace>();
    face->source = makeFace();
    face->key = key;
    // Only a face whose tables make a subset is embedded; the check is the subsetting itself.
    face->embeddable = SubsetTrueType(*face->source, {}).has_value();
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size()) - 1;
}

bool TPdfDocument::Embeddable(int face) const
{
    return faces_[static_cast<std::size_t>(face)]->embeddable;
}

int TPdfDocument::Font(int face, int emPixels)
{
    for (std::size_t index = 0; index < fonts_.size(); ++index) {
        if (fonts_[index]->face == face && fonts_[index]->emPixels == emPixels) {
            return static_cast<int>(index);
        }
    }
    auto font = std::make_unique<TFont>();
    font->face = face;
    font->emPixels = std::max(1, emPixels);
    fonts_.push_back(std::move(font));
    return static_cast<int>(fonts_.size()) - 1;
}

void TPdfDocument::UseGlyph(int font, const TPlacedGlyph& glyph)
{
    TFont& used = *fonts_[static_cast<std::size_t>(font)];
    if (used.advances64.empty()) {
        used.advances64.assign(kGlyphIds, -1);
    }
    if (used.advances64[glyph.glyph] < 0) {
        used.advances64[glyph.glyph] = std::max<std::int32_t>(0, glyph.advance64);
    }
    TFace& face = *faces_[static_cast<std::size_t>(used.face)];
    if (glyph.character != 0) {
        if (face.characters.empty()) {
            face.characters.assign(kGlyphIds, 0);
        }
        if (face.characters[glyph.glyph] == 0) {
            face.characters[glyph.glyph] = glyph.character;
        }
    }
}

std::int32_t TPdfDocument::Advance64(int font, std::uint16_t glyph) const
{
    return fonts_[static_cast<std::size_t>(font)]->advances64[glyph];
}

void TPdfDocument::BeginPage(double widthPoints, double heightPoints, double pointsPerPixel, double originXPoints,
                             double originYPoints)
{
    pageOpen_ = true;
    pageWidthPoints_ = widthPoints;
    pageHeightPoints_ = heightPoints;
    std::string transform;
    AppendNumber(transform, pointsPerPixel);
    transform += " 0 0 ";
    AppendNumber(transform, -pointsPerPixel);
    transform += ' ';
    AppendNumber(transform, originXPoints);
    transform += ' ';
    AppendNumber(transform, heightPoints - originYPoints);
    transform += " cm\n";
    content_.Reset(transform);
}

bool TPdfDocument::EndPage()
{
    if (!pageOpen_) {
        return errorNumber_ == 0;
    }
    pageOpen_ = false;
    if (!pageCompressor_) {
        pageCompressor_ = std::make_unique<TPageCompressor>();
    }
    // The page ended before this one is written while this one is compressed.
    if (pageCompressor_->Busy()) {
        WritePage(pageCompressor_->Take());
    }
    pageCompressor_->Submit(TMadePage{std::move(content_.operators_), {}, pageWidthPoints_, pageHeightPoints_});
    content_.operators_.clear();
    return errorNumber_ == 0;
}

void TPdfDocument::WritePendingPage()
{
    if (pageCompressor_ && pageCompressor_->Busy()) {
        WritePage(pageCompressor_->Take());
    }
}

void TPdfDocument::WritePage(const TMadePage& made)
{
    const int contents = NewObject();
    const bool compressed = !made.compressed.empty();
    WriteStreamObject(contents, compressed ? made.compressed : made.content, compressed, {});
    const int page = NewObject();
    pages_.push_back(page);
    BeginObject(page);
    std::string object = "<</Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    AppendNumber(object, made.widthPoints);
    object += ' ';
    AppendNumber(object, made.heightPoints);
    object += "] /Resources 3 0 R /Contents ";
    AppendInteger(object, contents);
    object += " 0 R>>\nendobj\n";
    Write(object);
}

void TPdfDocument::WriteFonts()
{
    std::string fontResources;
    for (std::size_t faceIndex = 0; faceIndex < faces_.size(); ++faceIndex) {
        TFace& face = *faces_[faceIndex];
        std::vector<bool> usedGlyphs(kGlyphIds, false);
        for (const auto& font : fonts_) {
            if (font->face == static_cast<int>(faceIndex) && !font->advances64.empty()) {
                for (std::size_t glyph = 0; glyph < kGlyphIds; ++glyph) {
                    usedGlyphs[glyph] = usedGlyphs[glyph] || font->advances64[glyph] >= 0;
                }
            }
        }
        std::vector<std::uint16_t> glyphs;
        for (std::size_t glyph = 0; glyph < kGlyphIds; ++glyph) {
            if (usedGlyphs[glyph]) {
                glyphs.push_back(static_cast<std::uint16_t>(glyph));
            }
        }
        if (glyphs.empty() || !face.embeddable) {
            continue;
        }
        const std::optional<std::string> program = SubsetTrueType(*face.source, glyphs);
        if (!program) {
            continue;
        }

        // A subset's name starts with six capitals that differ between subsets of one face.
        std::uint32_t hash = 2166136261u;
        for (const std::uint16_t glyph : glyphs) {
            hash = (hash ^ glyph) * 16777619u;
        }
        hash ^= static_cast<std::uint32_t>(faceIndex);
        std::string baseFont;
        for (int letter = 0; letter < 6; ++letter) {
            baseFont += static_cast<char>('A' + hash % 26);
            hash /= 26;
        }
        baseFont += '+';
        const std::string name = NameToken(PostScriptName(*face.source));
        baseFont += name.empty() ? "Font" : name;

        const int fontFile = NewObject();
        std::string lengthEntry = " /Length1 ";
        AppendInteger(lengthEntry, static_cast<long long>(program->size()));
        WriteStream(fontFile, *program, lengthEntry);

        const TFontTable headTable = face.source->Table("head");
        const TFontTable hheaTable = face.source->Table("hhea");
        const TFontTable postTable = face.source->Table("post");
        const TFontTable os2Table = face.source->Table("OS/2");
        const std::string_view head = headTable.Bytes();
        const std::string_view hhea = hheaTable.Bytes();
        const std::string_view post = postTable.Bytes();
        const std::string_view os2 = os2Table.Bytes();
        const double unitsPerEm = std::max<std::uint32_t>(16, ReadFontNumber(head, 18, 2));
        const auto perMille = [&](int value) { return std::round(value * 1000.0 / unitsPerEm); };
        const double italicAngle = static_cast<std::int32_t>(ReadFontNumber(post, 4, 4)) / 65536.0;
        const bool fixedPitch = ReadFontNumber(post, 12, 4) != 0;
        const int ascent = ReadSigned16(hhea, 4);
        const int capHeight = ReadFontNumber(os2, 0, 2) >= 2 && os2.size() >= 90 ? ReadSigned16(os2, 88) : ascent;
        const int descriptor = NewObject();
        BeginObject(descriptor);
        std::string object = "<</Type /FontDescriptor /FontName /" + baseFont + " /Flags ";
        AppendInteger(object, 4 | (fixedPitch ? 1 : 0) | (italicAngle != 0 ? 64 : 0));
        object += " /FontBBox [";
        for (const std::size_t offset : {36u, 38u, 40u, 42u}) {
            AppendNumber(object, perMille(ReadSigned16(head, offset)));
            object += ' ';
        }
        object += "] /ItalicAngle ";
        AppendNumber(object, italicAngle);
        object += " /Ascent ";
        AppendNumber(object, perMille(ascent));
        object += " /Descent ";
        AppendNumber(object, perMille(ReadSigned16(hhea, 6)));
        object += " /CapHeight ";
        AppendNumber(object, perMille(capHeight));
        object += " /StemV 80 /FontFile2 ";
        AppendInteger(object, fontFile);
        object += " 0 R>>\nendobj\n";
        Write(object);

        int toUnicode = 0;
        if (!face.characters.empty()) {
            toUnicode = NewObject();
            std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                               "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                               "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                               "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
            std::vector<std::uint16_t> mapped;
            for (const std::uint16_t glyph : glyphs) {
                if (face.characters[glyph] != 0) {
                    mapped.push_back(glyph);
                }
            }
            for (std::size_t start = 0; start < mapped.size(); start += 100) {
                const std::size_t end = std::min(mapped.size(), start + 100);
                AppendInteger(cmap, static_cast<long long>(end - start));
                cmap += " beginbfchar\n";
                for (std::size_t index = start; index < end; ++index) {
                    cmap += '<';
                    AppendHex16(cmap, mapped[index]);
                    cmap += "> <";
                    AppendHex16(cmap, face.characters[mapped[index]]);
                    cmap += ">\n";
                }
                cmap += "endbfchar\n";
            }
            cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
            WriteStream(toUnicode, cmap, {});
        }

        for (std::size_t fontIndex = 0; fontIndex < fonts_.size(); ++fontIndex) {
            const TFont& font = *fonts_[fontIndex];
            if (font.face != static_cast<int>(faceIndex) || font.advances64.empty()) {
                continue;
            }
            const int cidFont = NewObject();
            BeginObject(cidFont);
            object = "<</Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseFont +
                     " /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor ";
            AppendInteger(object, descriptor);
            object += " 0 R /CIDToGIDMap /Identity /W [";
            // Widths in thousandths of the em, for runs of consecutive glyph ids.
            std::size_t glyph = 0;
            while (glyph < kGlyphIds) {
                if (font.advances64[glyph] < 0) {
                    ++glyph;
                    continue;
                }
                AppendInteger(object, static_cast<long long>(glyph));
                object += " [";
                for (; glyph < kGlyphIds && font.advances64[glyph] >= 0; ++glyph) {
                    AppendNumber(object, font.advances64[glyph] * 1000.0 / (64.0 * font.emPixels));
                    object += ' ';
                }
                object += "] ";
            }
            object += "]>>\nendobj\n";
            Write(object);

            const int type0 = NewObject();
            BeginObject(type0);
            object =
                "<</Type /Font /Subtype /Type0 /BaseFont /" + baseFont + " /Encoding /Identity-H /DescendantFonts [";
            AppendInteger(object, cidFont);
            object += " 0 R]";
            if (toUnicode != 0) {
                object += " /ToUnicode ";
                AppendInteger(object, toUnicode);
                object += " 0 R";
            }
            object += ">>\nendobj\n";
            Write(object);
            fontResources += "/F";
            AppendInteger(fontResources, static_cast<long long>(fontIndex));
            fontResources += ' ';
            AppendInteger(fontResources, type0);
            fontResources += " 0 R ";
        }
    }
    if (textPlaceMarked_) {
        const int glyphProcedure = NewObject();
        WriteStreamObject(glyphProcedure, "500 0 d0", false, {});
        const int markFont = NewObject();
        BeginObject(markFont);
        std::string object = "<</Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [0.001 0 0 0.001 0 0] "
                             "/CharProcs <</mark ";
        AppendInteger(object, glyphProcedure);
        object += " 0 R>> /Encoding <</Type /Encoding /Differences [0 /mark]>> /FirstChar 0 /LastChar 0 "
                  "/Widths [500] /Resources <<>>>>\nendobj\n";
        Write(object);
        fontResources += "/Mark ";
        AppendInteger(fontResources, markFont);
        fontResources += " 0 R ";
    }
    BeginObject(kResources);
    Write("<</ProcSet [/PDF /Text] /Font <<" + fontResources + ">>>>\nendobj\n");
}

bool TPdfDocument::Finish()
{
    EndPage();
    WritePendingPage();
    WriteFonts();

    BeginObject(kPages);
    std::string pages = "<</Type /Pages /Kids [";
    for (const int page : pages_) {
        AppendInteger(pages, page);
        pages += " 0 R ";
    }
    pages += "] /Count ";
    AppendInteger(pages, static_cast<long long>(pages_.size()));
    pages += ">>\nendobj\n";
    Write(pages);
    BeginObject(kCatalog);
    Write("<</Type /Catalog /Pages 2 0 R>>\nendobj\n");

    const std::uint64_t index = written_;
    std::string table = "xref\n0 ";
    AppendInteger(table, static_cast<long long>(objectOffsets_.size() + 1));
    table += "\n0000000000 65535 f \n";
    for (const std::uint64_t offset : objectOffsets_) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        table += entry;
    }
    table += "trailer\n<</Size ";
    AppendInteger(table, static_cast<long long>(objectOffsets_.size() + 1));
    table += " /Root 1 0 R /Info 4 0 R>>\nstartxref\n";
    AppendInteger(table, static_cast<long long>(index));
    table += "\n%%EOF\n";
    Write(table);
    return Flush();
}
