// UTF-8 text against code page 932 with the real font engine: IPAGothic, 12 points, 600 pixels
// per inch, the default A4 column, every page measured as pagination measures it. Prints the
// throughput of Latin text in UTF-8 (accented French, 4 MB) beside the same words in ASCII, of
// the same Japanese text as code page 932 and as UTF-8 and their ratio, and of finding the
// grapheme cluster boundaries of the layout's walk beside Qt's boundary finder and ICU's
// character break iterator (when the build found ICU) over the same text, each as MB/s of
// UTF-8 bytes, in one run.
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#if PP_BENCH_ICU
#include <unicode/ubrk.h>
#include <unicode/utext.h>
#endif

#include "bench/BenchSupport.h"
#include "platform/ByteText.h"
#include "platform/DeviceCaps.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/Utf8Text.h"
#include "platform/qt/QtTextDevice.h"
#include "preview/PrevBox.h"

namespace {

// Each generated text goes on until it holds at least 4 MiB; the rates are worked out from the
// real size, which runs a little over.
constexpr std::size_t kTextBytes = 4 * 1024 * 1024;

// Counts a megabyte as 1024 × 1024 bytes, so 4 MiB in 0.1 s is 40 MB/s. `seconds` must be above
// zero.
double MegabytesPerSecond(std::size_t bytes, double seconds)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0) / seconds;
}

// Seconds to lay out every page of `text` (measure only, the line carried from page to page),
// the fastest of three.
double LayOutAllPages(TPreviewBox& box, const std::string& text, TCodePage codePage)
{
    // Larger than a real attempt takes, so the first attempt replaces it.
    double fastest = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The picture and its canvas are new for each attempt and made before the clock starts, so
        // their set-up is not timed and no attempt adds to an earlier one's picture.
        TMetafile picture;
        TMetafileCanvas surface(picture, Printer());
        surface.Font().SetPixelsPerInch(Printer().GetDeviceCaps(LOGPIXELSY));
        surface.Font().Assign(*box.GetFont());
        // Chosen after the box's font is taken over, so the measured font follows `codePage`
        // whatever character set the box's own font has.
        surface.Font().SetCharset(codePage == TCodePage::cpUtf8 ? UTF8_CHARSET : DEFAULT_CHARSET);
        const TRect column{0, 0, box.GetPartitionWidth(), box.GetPartitionHeight()};
        const bench::Clock::time_point start = bench::Clock::now();
        // The only work between the two clock readings.
        bench::LayOutPages(box, surface, text, column);
        fastest = std::min(fastest, bench::SecondsSince(start));
    }
    return fastest;
}

// Words of `letters` (UTF-8 pieces) and spaces in lines of 60 to 100 words.
std::string WordsText(const std::vector<std::string>& letters, std::size_t size, unsigned seed)
{
    // The seed fixes the text, so repeated runs of one build lay out the same words.
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
    std::uniform_int_distribution<int> wordLength(1, 9);
    std::uniform_int_distribution<int> lineWords(60, 100);
    std::string text;
    // A line of one-byte letters takes at most 100 × (9 + 1) + 2 = 1002 bytes, so the last line
    // fits into the extra 1024. With longer letters the string may have to grow once more.
    text.reserve(size + 1024);
    // The size is tested between lines only, so the text ends with a whole line and may run past
    // `size`.
    while (text.size() < size) {
        const int words = lineWords(random);
        for (int word = 0; word < words; ++word) {
            const int length = wordLength(random);
            for (int i = 0; i < length; ++i) {
                text += letters[letter(random)];
            }
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}

// Picks pieces with equal odds and a fixed seed, which mixes kanji, full-width and half-width
// kana, ASCII and tabs within a line. Each piece has a CP932 form, so main can convert the result
// and lay out the same characters in both encodings.
std::string JapaneseUtf8(std::size_t size)
{
    const std::vector<std::string> pieces = {"漢字",       "日本語", "文章",    "印刷", "表示", "確認", "東京",
                                             "の",         "を",     "に",      "は",   "です", "ます", "テキスト",
                                             "プレビュー", "ﾌﾟﾘﾝﾀ",  "ｶﾅ",      "、",   "。",   "「",   "」",
                                             "ASCII",      "text",   "page 12", " ",    "\t"};
    std::mt19937 random(2);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> lineLength(10, 120);
    std::string text;
    while (text.size() < size) {
        // Counts pieces, not characters: a line has 10 to 120 of them.
        const int count = lineLength(random);
        for (int i = 0; i < count; ++i) {
            text += pieces[pick(random)];
        }
        text += "\r\n";
    }
    return text;
}

// Boundaries found, so that no finder's work can be left out.
std::size_t OurBoundaries(const std::string& text)
{
    // Carries what it has seen from one character to the next, so each run needs a new one, fed in
    // text order.
    TGraphemeBreaks clusters;
    std::size_t boundaries = 0;
    ForEachUtf8Character(text, [&](std::size_t, std::size_t, char32_t codePoint) {
        boundaries += clusters.BreakBefore(codePoint) ? 1 : 0;
    });
    return boundaries;
}

// Takes text that is already UTF-16, so the conversion stays out of the time. The finder starts at
// position 0 and answers -1 past the end: the start is not counted, the end is, and "ab" gives 2.
std::size_t QtBoundaries(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    std::size_t boundaries = 0;
    while (finder.toNextBoundary() >= 0) {
        ++boundaries;
    }
    return boundaries;
}

#if PP_BENCH_ICU
// The ICU calls share one `status` and do nothing once it holds a failure, so a single test before
// the loop is enough; a failed set-up gives 0 boundaries. Opening and closing fall within the time
// FastestSeconds takes.
std::size_t IcuBoundaries(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    // Opened without a text, because the UTF-8 text is handed over as a UText in the next call,
    // which spares a conversion to UTF-16.
    UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    ubrk_setUText(breaks, utext, &status);
    std::size_t boundaries = 0;
    if (U_SUCCESS(status)) {
        while (ubrk_next(breaks) != UBRK_DONE) {
            ++boundaries;
        }
    }
    ubrk_close(breaks);
    utext_close(utext);
    return boundaries;
}
#endif

// Runs `find` three times and keeps the shortest time. The count goes out through `boundaries`, to
// be printed beside the rate, and is the last attempt's.
template <typename Find>
double FastestSeconds(Find find, std::size_t& boundaries)
{
    double fastest = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bench::Clock::time_point start = bench::Clock::now();
        boundaries = find();
        fastest = std::min(fastest, bench::SecondsSince(start));
    }
    return fastest;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TBenchApplication application(argc, argv);
    // Must come before LayOutAllPages, which asks Printer() for its resolution. The text device
    // handed in is Qt's, so the fonts are measured by the real engine.
    SetPrinter(std::make_unique<TScriptedPrinter>(TScriptedPrinterMetrics{}, MakeQtTextDevice()));
    TPreviewBox box(nullptr);
    std::printf("column %d x %d printer pixels at 600 pixels per inch, IPAGothic 12 points\n", box.GetPartitionWidth(),
                box.GetPartitionHeight());

    std::vector<std::string> ascii;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        ascii.emplace_back(1, letter);
    }
    // The same 26 letters and ten accented ones of two bytes each, so a letter takes 46 / 36,
    // about 1.28 bytes on average.
    std::vector<std::string> french = ascii;
    for (const char* accented : {"é", "è", "à", "ç", "ê", "ô", "ù", "î", "œ", "É"}) {
        french.emplace_back(accented);
    }
    const std::string asciiText = WordsText(ascii, kTextBytes, 1);
    const std::string frenchText = WordsText(french, kTextBytes, 1);
    // The result is dropped. Cutting at a byte count splits no character, since the text is ASCII.
    LayOutAllPages(box, asciiText.substr(0, 200'000), TCodePage::cp932); // font engine warm-up
    const double asciiCp932 = LayOutAllPages(box, asciiText, TCodePage::cp932);
    // ASCII has the same bytes in both encodings, so the two times differ only by how the text is
    // handled.
    const double asciiUtf8 = LayOutAllPages(box, asciiText, TCodePage::cpUtf8);
    const double frenchUtf8 = LayOutAllPages(box, frenchText, TCodePage::cpUtf8);
    std::printf("ASCII words, code page 932 %8.1f MB/s\n", MegabytesPerSecond(asciiText.size(), asciiCp932));
    std::printf("ASCII words, UTF-8         %8.1f MB/s (%.2f of code page 932)\n",
                MegabytesPerSecond(asciiText.size(), asciiUtf8), asciiCp932 / asciiUtf8);
    const double frenchRate = MegabytesPerSecond(frenchText.size(), frenchUtf8);
    std::printf("French words, UTF-8        %8.1f MB/s (at least 40: %s)\n", frenchRate,
                frenchRate >= 40 ? "yes" : "NO");

    const std::string japaneseUtf8 = JapaneseUtf8(kTextBytes);
    // A kanji takes two bytes here and three in UTF-8, a half-width kana one and three. The MB/s
    // of the two layouts therefore do not compare directly, and the ratio printed below is one of
    // times.
    const AnsiString japaneseCp932 = Utf8ToCp932(japaneseUtf8);
    const double japaneseCp932Seconds = LayOutAllPages(box, japaneseCp932, TCodePage::cp932);
    const double japaneseUtf8Seconds = LayOutAllPages(box, japaneseUtf8, TCodePage::cpUtf8);
    std::printf("Japanese, code page 932    %8.1f MB/s, %.3f s\n",
                MegabytesPerSecond(japaneseCp932.size(), japaneseCp932Seconds), japaneseCp932Seconds);
    std::printf("Japanese, UTF-8            %8.1f MB/s, %.3f s; UTF-8 / code page 932 time for the same text: %.2f\n",
                MegabytesPerSecond(japaneseUtf8.size(), japaneseUtf8Seconds), japaneseUtf8Seconds,
                japaneseUtf8Seconds / japaneseCp932Seconds);

    // Grapheme boundaries over a mixed text: Japanese, French and clusters of several characters.
    std::string mixed = japaneseUtf8.substr(0, kTextBytes / 2) + frenchText.substr(0, kTextBytes / 2);
    // Each round adds 15 code points that form 8 clusters: e with a combining accent, an emoji
    // joined from four code points, a flag of two, a Hangul syllable of three, and the space after
    // each.
    for (int repeat = 0; repeat < 20'000; ++repeat) {
        mixed += "e\u0301 \U0001F469\U0001F3FD\u200D\U0001F4BB \U0001F1EF\U0001F1F5 \u1100\u1161\u11A8 ";
    }
    std::size_t ours = 0;
    const double oursSeconds = FastestSeconds([&] { return OurBoundaries(mixed); }, ours);
    // Converted once, ahead of the timed runs.
    const QString mixedUtf16 = QString::fromUtf8(mixed.data(), static_cast<qsizetype>(mixed.size()));
    std::size_t qt = 0;
    const double qtSeconds = FastestSeconds([&] { return QtBoundaries(mixedUtf16); }, qt);
    // Both rates divide by the UTF-8 size, so they compare although Qt reads UTF-16. A ratio above
    // 1 means that our finder took less time.
    std::printf("grapheme boundaries of %zu bytes: ours %.1f MB/s (%zu), Qt's QTextBoundaryFinder on UTF-16 %.1f MB/s "
                "(%zu, without the conversion), ratio %.2f\n",
                mixed.size(), MegabytesPerSecond(mixed.size(), oursSeconds), ours,
                MegabytesPerSecond(mixed.size(), qtSeconds), qt, qtSeconds / oursSeconds);
#if PP_BENCH_ICU
    std::size_t icu = 0;
    const double icuSeconds = FastestSeconds([&] { return IcuBoundaries(mixed); }, icu);
    std::printf("grapheme boundaries: ICU's character break iterator on UTF-8 %.1f MB/s (%zu), ratio %.2f\n",
                MegabytesPerSecond(mixed.size(), icuSeconds), icu, icuSeconds / oursSeconds);
#endif
    std::printf("peak memory %ld KB\n", bench::PeakResidentKb());
    return 0;
}
