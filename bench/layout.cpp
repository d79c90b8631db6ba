// Layout throughput with the real font engine: IPAGothic, 12 points, 600 pixels per inch, the
// default A4 column. The same 4 MB of bytes are laid out (measure only, every page, as
// pagination does, the state of a line carried from page to page) as 80-byte lines, as
// 10,000-byte lines and as one single line; their throughputs should stay within 2× of each
// other, because a row's cost follows the row and not the rest of its line. A 4 MB Japanese text gives the baseline
// figure for mixed text.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/ByteText.h"
#include "platform/DeviceCaps.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/qt/QtTextDevice.h"
#include "preview/PrevBox.h"

namespace {

constexpr std::size_t kTextBytes = 4 * 1024 * 1024;

using bench::TInstrumentedTextDevice;

struct TLayoutRun {
    double seconds = 0;
    long long measurements = 0;
    long long measuredBytes = 0;
    long long advanceLookups = 0;
    long long advanceBytes = 0;
    long long rows = 0;
    int pages = 0;
    std::size_t bytes = 0;
    double MegabytesPerSecond() const { return static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds; }
};

// Every page from the start, each into (0, 0, PartitionWidth, PartitionHeight), until a page
// takes no byte.
TLayoutRun LayOutAllPages(TPreviewBox& box, const std::string& text, const TInstrumentedTextDevice& device)
{
    const long long measurementsBefore = device.Measurements();
    const long long measuredBytesBefore = device.MeasuredBytes();
    const long long advanceLookupsBefore = device.AdvanceLookups();
    const long long advanceBytesBefore = device.AdvanceBytes();
    TMetafile picture;
    TMetafileCanvas surface(picture, Printer());
    surface.Font().SetPixelsPerInch(Printer().GetDeviceCaps(LOGPIXELSY));
    surface.Font().Assign(*box.GetFont());
    const TRect column{0, 0, box.GetPartitionWidth(), box.GetPartitionHeight()};

    TLayoutRun run;
    const bench::Clock::time_point start = bench::Clock::now();
    const bench::TPagesLaidOut laidOut = bench::LayOutPages(box, surface, text, column);
    run.seconds = bench::SecondsSince(start);
    run.bytes = laidOut.bytes;
    run.rows = laidOut.rows;
    run.pages = laidOut.pages;
    run.measurements = device.Measurements() - measurementsBefore;
    run.measuredBytes = device.MeasuredBytes() - measuredBytesBefore;
    run.advanceLookups = device.AdvanceLookups() - advanceLookupsBefore;
    run.advanceBytes = device.AdvanceBytes() - advanceBytesBefore;
    return run;
}

// A run takes a fraction of a second: the fastest of three is the figure, so that one busy
// moment of the machine does not make it.
TLayoutRun FastestOfThree(TPreviewBox& box, const std::string& text, const TInstrumentedTextDevice& device)
{
    TLayoutRun fastest = LayOutAllPages(box, text, device);
    for (int attempt = 1; attempt < 3; ++attempt) {
        const TLayoutRun run = LayOutAllPages(box, text, device);
        if (run.seconds < fastest.seconds) {
            fastest = run;
        }
    }
    return fastest;
}

// Printable ASCII words and spaces: the content bytes every shape shares.
std::string AsciiContent(std::size_t size)
{
    std::mt19937 random(1);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> wordLength(1, 9);
    std::string content;
    content.reserve(size);
    while (content.size() < size) {
        const int length = wordLength(random);
        for (int i = 0; i < length && content.size() < size; ++i) {
            content.push_back(static_cast<char>(letter(random)));
        }
        if (content.size() < size) {
            content.push_back(' ');
        }
    }
    return content;
}

std::string WithLineEnds(const std::string& content, std::size_t lineBytes)
{
    std::string text;
    text.reserve(content.size() + content.size() / lineBytes * 2 + 2);
    for (std::size_t offset = 0; offset < content.size(); offset += lineBytes) {
        text.append(content, offset, lineBytes);
        text += "\r\n";
    }
    return text;
}

// Kanji, hiragana, katakana, half-width katakana, full-width and ASCII punctuation and words,
// in lines of 10 to 120 pieces.
std::string JapaneseText(std::size_t size)
{
    const std::vector<std::string> pieces = [] {
        const char* utf8[] = {"漢字", "日本語",  "文章", "印刷", "表示",     "確認",       "東京",   "大阪",
                              "時間", "経済",    "の",   "を",   "に",       "は",         "が",     "と",
                              "です", "ます",    "した", "する", "テキスト", "プレビュー", "ページ", "ﾌﾟﾘﾝﾀ",
                              "ｶﾅ",   "、",      "。",   "「",   "」",       "（",         "）",     "ASCII",
                              "text", "page 12", "2024", " ",    "abc",      "Qt",         "\t"};
        std::vector<std::string> encoded;
        for (const char* piece : utf8) {
            encoded.push_back(Utf8ToCp932(piece));
        }
        return encoded;
    }();
    std::mt19937 random(2);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> lineLength(10, 120);
    std::string text;
    text.reserve(size + 512);
    while (text.size() < size) {
        const int count = lineLength(random);
        for (int i = 0; i < count; ++i) {
            text += pieces[pick(random)];
        }
        text += "\r\n";
    }
    return text;
}

void PrintRun(const char* name, const TLayoutRun& run)
{
    const double rows = static_cast<double>(run.rows);
    std::printf("%-22s %8zu bytes %6lld rows %5d pages %6.3f s %7.3f MB/s; per row %.2f whole measurements of %.0f "
                "bytes, %.2f advance look-ups of %.0f bytes\n",
                name, run.bytes, run.rows, run.pages, run.seconds, run.MegabytesPerSecond(),
                static_cast<double>(run.measurements) / rows, static_cast<double>(run.measuredBytes) / rows,
                static_cast<double>(run.advanceLookups) / rows, static_cast<double>(run.advanceBytes) / rows);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TBenchApplication application(argc, argv);
    auto countingDevice = std::make_unique<TInstrumentedTextDevice>(MakeQtTextDevice());
    const TInstrumentedTextDevice& device = *countingDevice;
    SetPrinter(std::make_unique<TScriptedPrinter>(TScriptedPrinterMetrics{}, std::move(countingDevice)));
    TPreviewBox box(nullptr);
    std::printf("column %d x %d printer pixels at 600 pixels per inch, IPAGothic 12 points\n", box.GetPartitionWidth(),
                box.GetPartitionHeight());
    const long startKilobytes = bench::PeakResidentKb();

    const std::string content = AsciiContent(kTextBytes);
    const std::string shortLines = WithLineEnds(content, 80);
    const std::string longLines = WithLineEnds(content, 10'000);
    const std::string& singleLine = content;

    LayOutAllPages(box, shortLines.substr(0, 200'000), device); // font engine warm-up
    const TLayoutRun shortRun = FastestOfThree(box, shortLines, device);
    const TLayoutRun longRun = FastestOfThree(box, longLines, device);
    const TLayoutRun singleRun = FastestOfThree(box, singleLine, device);
    PrintRun("80-byte lines", shortRun);
    PrintRun("10,000-byte lines", longRun);
    PrintRun("one line", singleRun);

    const double fastest =
        std::max({shortRun.MegabytesPerSecond(), longRun.MegabytesPerSecond(), singleRun.MegabytesPerSecond()});
    const double slowest =
        std::min({shortRun.MegabytesPerSecond(), longRun.MegabytesPerSecond(), singleRun.MegabytesPerSecond()});
    std::printf("ratio 10,000-byte lines / 80-byte lines: %.2f\n",
                longRun.MegabytesPerSecond() / shortRun.MegabytesPerSecond());
    std::printf("ratio one line / 80-byte lines: %.2f\n",
                singleRun.MegabytesPerSecond() / shortRun.MegabytesPerSecond());
    std::printf("fastest / slowest shape: %.2f (within 2: %s)\n", fastest / slowest,
                fastest / slowest <= 2.0 ? "yes" : "NO");

    const std::string japanese = JapaneseText(kTextBytes);
    const TLayoutRun japaneseRun = FastestOfThree(box, japanese, device);
    PrintRun("Japanese mixed text", japaneseRun);
    std::printf("Japanese / 80-byte ASCII lines: %.2f\n",
                japaneseRun.MegabytesPerSecond() / shortRun.MegabytesPerSecond());

    std::printf("peak memory %ld KB (%ld KB at start; texts held: %zu KB)\n", bench::PeakResidentKb(), startKilobytes,
                (shortLines.size() + longLines.size() + content.size() + japanese.size()) / 1024);
    return 0;
}
