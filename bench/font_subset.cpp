// The font subset of a print job: the glyphs a text draws in a face (IPAGothic by default, the
// demo window's ＭＳ ゴシック), cut from the face's mapped file by HarfBuzz's subsetter as the
// PDF writer does, against the floor of that work: reading each kept glyph's outline bytes out
// of the same mapped file. Printed are the median of 15 runs of each, their ratio, and the
// subset's size raw and compressed (libdeflate level 1, as the writer stores it) against the
// kept outlines' own bytes.
//
//   bench_font_subset TEXT-FILE [FACE]
//
// On the 1,306 glyphs that 4 MB of Japanese message catalogues (bench/paps.sh's text) draw in
// IPAGothic, the run that replaced our own TrueType subsetter with HarfBuzz's measured ours at
// 1.0 ms for 362.6 KB compressed, hb-subset at 1.7 ms for 346.0 KB compressed (4.6 % less); the
// whole job stayed within its run-to-run spread.
#include <libdeflate.h>

#include <QFont>
#include <QList>
#include <QRawFont>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/ByteText.h"
#include "platform/FontFace.h"
#include "platform/TextFile.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtFontTables.h"

namespace {

template <typename Work>
double MedianMilliseconds(const Work& work)
{
    std::vector<double> times;
    for (int run = 0; run < 15; ++run) {
        const bench::Clock::time_point start = bench::Clock::now();
        work();
        times.push_back(bench::MillisecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::size_t CompressedBytes(const std::string& data)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    std::string out(libdeflate_zlib_compress_bound(compressor, data.size()), '\0');
    const std::size_t size = libdeflate_zlib_compress(compressor, data.data(), data.size(), out.data(), out.size());
    libdeflate_free_compressor(compressor);
    return size;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TBenchApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TEXT-FILE [FACE]\n", argv[0]);
        return 2;
    }
    QFont font(QString::fromUtf8(argc > 2 ? argv[2] : "IPAGothic"));
    font.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> indexes = raw.glyphIndexesForString(Cp932ToQString(LoadTextFile(argv[1])));
    const std::set<std::uint16_t> distinct(indexes.begin(), indexes.end());
    const std::vector<std::uint16_t> glyphs(distinct.begin(), distinct.end());

    const TQtFontTables tables(raw);
    if (tables.FilePath().empty()) {
        std::fprintf(stderr, "%s: no font file found\n", raw.familyName().toStdString().c_str());
        return 1;
    }
    std::string subset;
    const double subsetMs = MedianMilliseconds([&] {
        subset = TFontFace::FromFile(tables.FilePath(), tables.FaceIndex())->Subset(glyphs).value_or(std::string());
    });

    // The floor: each kept glyph's outline bytes, found through loca, copied out of the file.
    const std::unique_ptr<TFontFace> face = TFontFace::FromFile(tables.FilePath(), tables.FaceIndex());
    const TFontTable head = face->Table("head");
    const TFontTable loca = face->Table("loca");
    const TFontTable glyf = face->Table("glyf");
    const bool longOffsets = ReadFontNumber(head.Bytes(), 50, 2) == 1;
    const auto offset = [&](std::uint32_t glyph) -> std::size_t {
        return longOffsets ? ReadFontNumber(loca.Bytes(), glyph * 4, 4)
                           : ReadFontNumber(loca.Bytes(), glyph * 2, 2) * 2;
    };
    std::string outlines;
    const double floorMs = MedianMilliseconds([&] {
        outlines.clear();
        for (const std::uint16_t glyph : glyphs) {
            const std::size_t start = offset(glyph);
            outlines.append(glyf.Bytes().substr(start, offset(glyph + 1u) - start));
        }
    });

    std::printf("%s, %zu glyphs: subset %.2f ms, floor %.2f ms (%.1f x); subset %.1f KB, %.1f KB compressed, "
                "the kept outlines %.1f KB, %.1f KB compressed (%.2f x)\n",
                raw.familyName().toStdString().c_str(), glyphs.size(), subsetMs, floorMs, subsetMs / floorMs,
                subset.size() / 1024.0, CompressedBytes(subset) / 1024.0, outlines.size() / 1024.0,
                CompressedBytes(outlines) / 1024.0,
                static_cast<double>(CompressedBytes(subset)) / CompressedBytes(outlines));
    return 0;
}
