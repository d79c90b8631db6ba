// Rows found on several threads with the real font engine, each thread measuring through a Qt
// text device of its own, give the pages of the serial layout: real Japanese, English and C
// texts (tabs, form feeds added) in faces whose widths add up and in one that kerns, in code
// page 932 and UTF-8, on the default A4 column of a scripted printer, blocks of 4 KB; the
// threads' fonts starting from characters measured ahead on several threads, or looking them
// up themselves.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/ScriptedPrinter.h"
#include "platform/print/PdfPageWorkers.h"
#include "platform/qt/QtTextDevice.h"
#include "tests/support/Probe.h"
#include "tests/support/RealTexts.h"
#include "tests/support/ScriptedPrinterFixture.h"

namespace {

using P = TPreviewBoxProbe;

struct TLayout {
    std::vector<std::int32_t> pageStarts;
    std::vector<std::int32_t> pageLines;
    std::vector<std::vector<std::int32_t>> storedRows;
};

// Every 37th line break gets a form feed after it, every 53rd one inside its line.
AnsiString WithFormFeeds(const AnsiString& text)
{
    AnsiString marked;
    int lineBreaks = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        marked += text[at];
        if (text[at] == '\n' && at > 0 && text[at - 1] == '\r') {
            ++lineBreaks;
            marked += lineBreaks % 37 == 0 ? "\f" : lineBreaks % 53 == 0 ? "x\fy" : "";
        }
    }
    return marked;
}

TLayout LayOut(const AnsiString& text, const char* face, TCodePage codePage, bool threads,
               std::int64_t scanBytes = INT64_MAX)
{
    TPreviewBox box(nullptr);
    P::FFont(box)->SetName(codePage == TCodePage::cp932 ? Utf8ToCp932(face) : AnsiString(face));
    P::FCodePage(box) = codePage;
    P::FFormFeed(box) = true;
    P::FPartition(box) = 2;
    P::FRowThreads(box).minTextBytes = threads ? 0 : INT64_MAX;
    P::FRowThreads(box).blockBytes = 4096;
    P::FRowThreads(box).scanBytes = scanBytes;
    P::FText(box) = text;
    box.Paginate();
    TLayout layout{P::FPageStarts(box), P::FPageLines(box), {}};
    for (int page = 1; page <= P::FRowStore(box).StoredPages(); ++page) {
        std::vector<std::int32_t> rows;
        EXPECT_TRUE(P::FRowStore(box).Rows(page, rows));
        layout.storedRows.push_back(rows);
    }
    return layout;
}

class QtRowThreads : public ScriptedPrinterTest {
protected:
    void SetUp() override
    {
        if (AvailableCores() < 2) {
            GTEST_SKIP() << "one core: the rows are found on the caller's thread";
        }
    }
    // Each layout measures through a device that has measured nothing yet.
    TLayout LayOutAfresh(const AnsiString& text, const char* face, TCodePage codePage, bool threads,
                         std::int64_t scanBytes = INT64_MAX)
    {
        InstallPrinter(TScriptedPrinterMetrics{}, MakeQtTextDevice());
        return LayOut(text, face, codePage, threads, scanBytes);
    }
};

TEST_F(QtRowThreads, RealTextsGiveTheSerialLayoutsPages)
{
    const AnsiString japanese = WithFormFeeds(real_texts::JapaneseText());
    const AnsiString english = WithFormFeeds(real_texts::EnglishText() + real_texts::CSourceText());
    const struct {
        const char* name;
        const AnsiString& text;
        const char* face;
        TCodePage codePage;
    } cases[] = {
        {"Japanese in IPAGothic", japanese, "IPAGothic", TCodePage::cp932},
        {"Japanese in IPAPGothic", japanese, "IPAPGothic", TCodePage::cp932},
        {"English and C in DejaVu Sans (kerned)", english, "DejaVu Sans", TCodePage::cp932},
        {"Japanese as UTF-8 in IPAPGothic", Cp932ToUtf8(japanese), "IPAPGothic", TCodePage::cpUtf8},
    };
    for (const auto& c : cases) {
        const TLayout serial = LayOutAfresh(c.text, c.face, c.codePage, false);
        ASSERT_GT(serial.pageStarts.size(), 20u) << c.name;
        // The threads' fonts start from the characters of the whole text measured ahead, of its
        // first lines only (the rest looked up on the threads), or of none.
        for (const std::int64_t scanBytes : {INT64_MAX, std::int64_t{2000}, std::int64_t{0}}) {
            const std::string what = std::string(c.name) + ", " + std::to_string(scanBytes) + " bytes scanned";
            const TLayout threaded = LayOutAfresh(c.text, c.face, c.codePage, true, scanBytes);
            EXPECT_EQ(threaded.pageStarts, serial.pageStarts) << what;
            EXPECT_EQ(threaded.pageLines, serial.pageLines) << what;
            EXPECT_EQ(threaded.storedRows, serial.storedRows) << what;
        }
    }
}

} // namespace
