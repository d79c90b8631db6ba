// Rows found on several threads for a re-layout at once must give the serial layout's pages:
// the same page index, largest page, stored rows, progress reports and sheet images, and the
// same failure where measuring fails. Blocks of a few bytes put their cuts everywhere: inside
// long lines, next to form feeds, before a NUL. On the scripted printer (A4, 600 pixels per
// inch, 60 rows to a page) with the fixed-pitch device (advances summed) and with a device
// that measures whole strings only, with some narrower characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/ByteText.h"
#include "platform/CharacterCodes.h"
#include "platform/Parts.h"
#include "platform/ScriptedPrinter.h"
#include "platform/Utf8Text.h"
#include "platform/print/PdfPageWorkers.h"
#include "preview/RowThreads.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"

namespace {

using P = TPreviewBoxProbe;

// The threads that measured, shared by a device and the devices it made for threads, and
// what a device made for a thread measured that was not measured ahead before it was made.
struct TMeasuringThreads {
    std::mutex mutex;
    std::set<std::thread::id> ids;
    std::optional<TCharacterCodes> measuredAhead;
    std::set<std::uint32_t> notMeasuredAhead;
};

// The codes of the characters of `bytes` as the one walk of each code page finds them.
std::vector<std::uint32_t> CharacterCodesOf(std::string_view bytes, TCodePage codePage)
{
    std::vector<std::uint32_t> codes;
    if (codePage == TCodePage::cpUtf8) {
        ForEachUtf8Character(bytes, [&codes](std::size_t, std::size_t, char32_t codePoint) {
            if (codePoint < TCharacterCodes::kCodes) {
                codes.push_back(codePoint);
            }
        });
    } else {
        ForEachCp932Character(bytes, [&](std::size_t offset, std::size_t characterBytes) {
            const auto first = static_cast<unsigned char>(bytes[offset]);
            codes.push_back(characterBytes == 1 ? first
                                                : (first << 8) | static_cast<unsigned char>(bytes[offset + 1]));
        });
    }
    return codes;
}

// Measures whole strings only: the fixed-pitch widths, but "i" 20 pixels wide; "■" (81 A1)
// wider than any column; "★" (81 9A) throws.
class TWholeStringDevice final : public TTextDevice {
public:
    explicit TWholeStringDevice(std::shared_ptr<TMeasuringThreads> threads, bool forAThread = false)
        : threads_(std::move(threads)), forAThread_(forAThread)
    {
    }

    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        {
            const std::lock_guard<std::mutex> lock(threads_->mutex);
            threads_->ids.insert(std::this_thread::get_id());
            if (forAThread_) {
                const TCodePage codePage = CodePageOfCharset(font.Charset());
                for (const std::uint32_t code : CharacterCodesOf(bytes, codePage)) {
                    // A lead byte alone, where a measured start of a row cuts a character, is
                    // the replacement character, which is no character of the text.
                    const bool loneLeadByte =
                        codePage == TCodePage::cp932 && code < 0x100 && IsCp932LeadByte(static_cast<unsigned char>(code));
                    if (!loneLeadByte && (!threads_->measuredAhead || !threads_->measuredAhead->Holds(code))) {
                        threads_->notMeasuredAhead.insert(code);
                    }
                }
            }
        }
        if (bytes.find("\x81\x9A") != std::string_view::npos) {
            throw std::runtime_error("cannot measure a star");
        }
        TSize extent = fixed_.TextExtent(font, bytes);
        const auto narrow = static_cast<int>(std::count(bytes.begin(), bytes.end(), 'i'));
        extent.cx -= narrow * (font.EmPixels() / 2 - 20);
        if (bytes.find("\x81\xA1") != std::string_view::npos) {
            extent.cx += 10000;
        }
        return extent;
    }
    std::unique_ptr<TTextDevice> MakeThreadDevice() const override
    {
        return std::make_unique<TWholeStringDevice>(threads_, true);
    }
    void MeasureAhead(const TFont&, const TCharacterCodes& characters, int) const override
    {
        const std::lock_guard<std::mutex> lock(threads_->mutex);
        threads_->measuredAhead = characters;
    }

private:
    TFixedPitchTextDevice fixed_;
    std::shared_ptr<TMeasuringThreads> threads_;
    bool forAThread_;
};

// Lines of every kind, picked by a fixed sequence: short and wrapping ones, double-byte
// characters across the cuts, tabs, empty lines, form feeds alone, with a CR LF and inside a
// line, lone CRs and LFs, lines of narrow characters. It begins with a page of short lines and
// a form feed, so that one follows a page's last row.
AnsiString MixedText(int lines, TCodePage codePage)
{
    const AnsiString kanji = codePage == TCodePage::cp932 ? Utf8ToCp932("漢字かな混じり") : AnsiString("漢字かな混じり");
    AnsiString text;
    for (int line = 0; line < 60; ++line) {
        text += "top " + std::to_string(line) + "\r\n";
    }
    text += "\f\r\n";
    std::uint32_t state = 12345;
    for (int line = 0; line < lines; ++line) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t pick = (state >> 16) % 11;
        const int length = static_cast<int>((state >> 8) % 97);
        switch (pick) {
        case 0:
            for (int word = 0; word < length; ++word) {
                text += "w" + std::to_string(word) + " " + kanji;
            }
            break;
        case 1:
            text += "\ta\t\tbc\tdef\t" + kanji + "\tx";
            break;
        case 2:
            break;
        case 3:
            text += length % 2 == 0 ? "\f" : "ff\fin a line\f";
            break;
        case 4:
            for (int pair = 0; pair < length * 3; ++pair) {
                text += pair % 5 == 0 ? AnsiString("i") : kanji.substr(0, codePage == TCodePage::cp932 ? 2 : 3);
            }
            break;
        case 5:
            text += AnsiString(static_cast<std::size_t>(length) * 4, 'i');
            break;
        case 6:
            text += "lone\rcr and lone\nlf";
            break;
        case 7:
            text += "\f\r\n\f";
            break;
        default:
            text += "short " + std::to_string(line);
            break;
        }
        text += "\r\n";
    }
    text += AnsiString(5000, 'w') + "\r\nlast";
    return text;
}

// What a re-layout at once leaves and reports.
struct TLayout {
    int pageCount = 0;
    int pageSize = 0;
    int imageCount = 0;
    std::vector<std::int32_t> pageStarts;
    std::vector<std::int32_t> pageLines;
    std::vector<std::vector<std::int32_t>> storedRows;
    std::vector<std::tuple<int, int, int>> progress;
    std::string failure;
};

struct TSettings {
    TCodePage codePage = TCodePage::cp932;
    bool formFeed = true;
    int tabSize = 8;
    int partition = 1;
};

TLayout LayOut(const AnsiString& text, const TSettings& settings, std::int64_t blockBytes, bool threads,
               std::int64_t scanBytes = INT64_MAX)
{
    TPreviewBox box(nullptr);
    P::FCodePage(box) = settings.codePage;
    P::FFormFeed(box) = settings.formFeed;
    P::FTabSize(box) = settings.tabSize;
    P::FPartition(box) = settings.partition;
    P::FColumn(box) = 2;
    P::FRow(box) = 2;
    P::FRowThreads(box).minTextBytes = threads ? 0 : INT64_MAX;
    P::FRowThreads(box).blockBytes = blockBytes;
    P::FRowThreads(box).maxThreads = 3;
    P::FRowThreads(box).scanBytes = scanBytes;
    P::FText(box) = text;
    TLayout layout;
    box.SetOnProgress([&layout](TObject*, TProgressStage stage, int done, int total) {
        layout.progress.emplace_back(static_cast<int>(stage), done, total);
        return true;
    });
    try {
        box.Paginate();
    } catch (const std::exception& failure) {
        layout.failure = failure.what();
    }
    layout.pageCount = box.GetPageCount();
    layout.pageSize = box.GetPageSize();
    layout.imageCount = box.GetImageCount();
    layout.pageStarts = P::FPageStarts(box);
    layout.pageLines = P::FPageLines(box);
    for (int page = 1; page <= P::FRowStore(box).StoredPages(); ++page) {
        std::vector<std::int32_t> rows;
        EXPECT_TRUE(P::FRowStore(box).Rows(page, rows));
        layout.storedRows.push_back(rows);
    }
    return layout;
}

void ExpectSameLayout(const TLayout& threaded, const TLayout& serial, const std::string& what)
{
    EXPECT_EQ(threaded.failure, serial.failure) << what;
    EXPECT_EQ(threaded.pageCount, serial.pageCount) << what;
    EXPECT_EQ(threaded.pageSize, serial.pageSize) << what;
    EXPECT_EQ(threaded.imageCount, serial.imageCount) << what;
    EXPECT_EQ(threaded.pageStarts, serial.pageStarts) << what;
    EXPECT_EQ(threaded.pageLines, serial.pageLines) << what;
    EXPECT_EQ(threaded.storedRows, serial.storedRows) << what;
    EXPECT_EQ(threaded.progress, serial.progress) << what;
}

class RowThreads : public ScriptedPrinterTest {
protected:
    void SetUp() override
    {
        if (AvailableCores() < 2) {
            GTEST_SKIP() << "one core: the rows are found on the caller's thread";
        }
    }
};

TEST_F(RowThreads, PagesComeOutAsTheSerialLayoutsForEveryCutOfTheBlocks)
{
    const struct {
        const char* name;
        TSettings settings;
    } cases[] = {
        {"cp932", {TCodePage::cp932, true, 8, 1}},
        {"cp932 no form feeds, tab 4, two pages a sheet", {TCodePage::cp932, false, 4, 2}},
        {"utf8", {TCodePage::cpUtf8, true, 8, 1}},
        {"utf8 tabs dropped, three pages a sheet", {TCodePage::cpUtf8, true, 0, 3}},
    };
    for (const bool wholeStrings : {false, true}) {
        auto threads = std::make_shared<TMeasuringThreads>();
        if (wholeStrings) {
            InstallPrinter({}, std::make_unique<TWholeStringDevice>(threads));
        } else {
            InstallPrinter();
        }
        for (const auto& c : cases) {
            const AnsiString text = MixedText(wholeStrings ? 300 : 1000, c.settings.codePage);
            const TLayout serial = LayOut(text, c.settings, 1, false);
            ASSERT_GT(serial.pageCount, 10) << c.name;
            ASSERT_TRUE(serial.failure.empty()) << serial.failure;
            for (const std::int64_t blockBytes : {5, 64, 4096}) {
                const std::string what = std::string(c.name) + (wholeStrings ? ", whole strings" : ", summed") +
                                         ", blocks of " + std::to_string(blockBytes);
                threads->notMeasuredAhead.clear();
                ExpectSameLayout(LayOut(text, c.settings, blockBytes, true), serial, what);
                EXPECT_TRUE(threads->notMeasuredAhead.empty())
                    << what << ": the threads measured characters the whole text's scan did not give, first "
                    << std::hex << *threads->notMeasuredAhead.begin();
            }
            if (wholeStrings) {
                // Characters beyond the part scanned are measured on the threads.
                threads->notMeasuredAhead.clear();
                ExpectSameLayout(LayOut(text, c.settings, 4096, true, 64), serial,
                                 std::string(c.name) + ", the first 64 bytes scanned");
                EXPECT_FALSE(threads->notMeasuredAhead.empty()) << c.name;
            }
        }
        if (wholeStrings) {
            EXPECT_GT(threads->ids.size(), 2u) << "rows were measured on threads of their own";
        }
    }
}

TEST_F(RowThreads, TheTextsEndAPageOfNoBytesAndAFailureStopWhereTheSerialLayoutStops)
{
    InstallPrinter({}, std::make_unique<TWholeStringDevice>(std::make_shared<TMeasuringThreads>()));
    const TSettings settings;
    const AnsiString lines = MixedText(200, TCodePage::cp932);
    const AnsiString nul(1, '\0');
    const struct {
        const char* name;
        AnsiString text;
    } cases[] = {
        {"a NUL after a line", lines + "\r\n" + nul + "after\r\n" + lines},
        {"a NUL inside a line", lines + "ab" + nul + "cd\r\n" + lines},
        {"a character wider than the column", lines + "\r\nx\x81\xA1x\r\n" + lines},
        {"a character that cannot be measured", lines + "\r\nx\x81\x9Ax\r\n" + lines},
    };
    for (const auto& c : cases) {
        const TLayout serial = LayOut(c.text, settings, 1, false);
        for (const std::int64_t blockBytes : {5, 4096}) {
            ExpectSameLayout(LayOut(c.text, settings, blockBytes, true), serial,
                             std::string(c.name) + ", blocks of " + std::to_string(blockBytes));
        }
    }
}

TEST(RowThreadsLineStart, IsRightAfterACrLfAtOrAfterTheOffset)
{
    const std::string text = "ab\r\ncd\n\r\r\nef\r";
    const auto size = static_cast<std::int64_t>(text.size());
    const std::int64_t expected[] = {0, 4, 4, 4, 4, 10, 10, 10, 10, 10, 10, 13, 13, 13, 13};
    for (std::int64_t offset = 0; offset <= size + 1; ++offset) {
        EXPECT_EQ(TRowThreads::LineStartFrom(text.data(), size, offset), expected[offset]) << "offset " << offset;
    }
}

// Random texts of every kind of byte, cut into parts by threads and within a thread, give the
// characters the one walk over the whole text gives.
TEST(RowThreadsCharacters, AreTheCharactersOfTheOneWalkForEveryCut)
{
    std::uint32_t state = 4321;
    const auto next = [&state](std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    };
    for (const TCodePage codePage : {TCodePage::cp932, TCodePage::cpUtf8}) {
        for (int round = 0; round < 200; ++round) {
            std::string text;
            const std::uint32_t pieces = round < 20 ? static_cast<std::uint32_t>(round % 4) : next(3000);
            for (std::uint32_t piece = 0; piece < pieces; ++piece) {
                switch (next(8)) {
                case 0:
                    text += "\r\n";
                    break;
                case 1:
                    text += next(2) == 0 ? "\r" : "\n";
                    break;
                case 2:
                    text += static_cast<char>('a' + next(26));
                    break;
                case 3:
                    // Code page 932 lead bytes, and UTF-8 leads of two, three and four bytes.
                    text += static_cast<char>(next(2) == 0 ? 0x81 + next(31) : 0xE0 + next(29));
                    break;
                case 4:
                    // Trail and continuation bytes, and the single-byte katakana.
                    text += static_cast<char>(0x80 + next(0x7D));
                    break;
                case 5:
                    text += "\xE6\xBC\xA2";
                    break;
                case 6:
                    text += "\x8A\xBF";
                    break;
                default:
                    text += static_cast<char>(next(256));
                    break;
                }
            }
            std::vector<bool> expected(TCharacterCodes::kCodes);
            for (const std::uint32_t code : CharacterCodesOf(text, codePage)) {
                expected[code] = true;
            }
            for (const int threads : {1, 2, 4}) {
                const TCharacterCodes found = TRowThreads::CharactersOf(
                    text.data(), static_cast<std::int64_t>(text.size()), codePage, threads);
                std::vector<bool> held(TCharacterCodes::kCodes);
                for (std::size_t code = 0; code < TCharacterCodes::kCodes; ++code) {
                    held[code] = found.Holds(code);
                }
                ASSERT_EQ(held, expected) << "round " << round << ", " << threads << " threads, "
                                          << (codePage == TCodePage::cpUtf8 ? "UTF-8" : "code page 932");
            }
        }
    }
}

// The character walk and the measuring ahead cut their work into parts side by side: each part
// runs once, the first on the caller's thread, and a part that fails stops none of the others
// but reaches the caller once all have ended.
TEST(RowThreadsParts, RunEachOnceAndGiveTheFirstFailureAfterAllHaveEnded)
{
    for (const int parts : {1, 2, 5}) {
        for (const int failing : {-1, 0, parts - 1}) {
            std::mutex mutex;
            std::vector<int> runs(static_cast<std::size_t>(parts));
            std::set<std::thread::id> threads;
            std::thread::id firstPartThread;
            const auto work = [&](int part) {
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    ++runs[static_cast<std::size_t>(part)];
                    threads.insert(std::this_thread::get_id());
                    if (part == 0) {
                        firstPartThread = std::this_thread::get_id();
                    }
                }
                if (part == failing) {
                    throw std::runtime_error("part " + std::to_string(part));
                }
            };
            const std::string where = std::to_string(parts) + " parts, failing " + std::to_string(failing);
            if (failing < 0) {
                RunParts(parts, work);
            } else {
                try {
                    RunParts(parts, work);
                    ADD_FAILURE() << where << ": no failure reached the caller";
                } catch (const std::runtime_error& failure) {
                    EXPECT_EQ(std::string(failure.what()), "part " + std::to_string(failing)) << where;
                }
            }
            EXPECT_EQ(runs, std::vector<int>(static_cast<std::size_t>(parts), 1)) << where;
            EXPECT_EQ(threads.size(), static_cast<std::size_t>(parts)) << where;
            EXPECT_EQ(firstPartThread, std::this_thread::get_id()) << where;
        }
    }
}

} // namespace
