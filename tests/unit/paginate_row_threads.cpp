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
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/ByteText.h"
#include "platform/ScriptedPrinter.h"
#include "platform/print/PdfPageWorkers.h"
#include "preview/RowThreads.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"

namespace {

using P = TPreviewBoxProbe;

// The threads that measured, shared by a device and the devices it made for threads.
struct TMeasuringThreads {
    std::mutex mutex;
    std::set<std::thread::id> ids;
};

// Measures whole strings only: the fixed-pitch widths, but "i" 20 pixels wide; "■" (81 A1)
// wider than any column; "★" (81 9A) throws.
class TWholeStringDevice final : public TTextDevice {
public:
    explicit TWholeStringDevice(std::shared_ptr<TMeasuringThreads> threads) : threads_(std::move(threads)) {}

    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        {
            const std::lock_guard<std::mutex> lock(threads_->mutex);
            threads_->ids.insert(std::this_thread::get_id());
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
        return std::make_unique<TWholeStringDevice>(threads_);
    }

private:
    TFixedPitchTextDevice fixed_;
    std::shared_ptr<TMeasuringThreads> threads_;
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

TLayout LayOut(const AnsiString& text, const TSettings& settings, std::int64_t blockBytes, bool threads)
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
                ExpectSameLayout(LayOut(text, c.settings, blockBytes, true), serial,
                                 std::string(c.name) + (wholeStrings ? ", whole strings" : ", summed") +
                                     ", blocks of " + std::to_string(blockBytes));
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

} // namespace
