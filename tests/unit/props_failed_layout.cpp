// A new text whose re-layout fails because the printer cannot be read: the pages on show and
// the text they were cut from stay together, so a later print prints what the preview shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/ScriptedPrinter.h"
#include "preview/PrevBox.h"
#include "tests/support/ScriptedPrinterFixture.h"

namespace {

AnsiString Lines(const std::string& word, int count)
{
    AnsiString text;
    for (int line = 1; line <= count; ++line) {
        text += word + " " + std::to_string(line) + "\r\n";
    }
    return text;
}

TEST(FailedLayout, PrinterFailureKeepsTheLaidOutTextWithItsPages)
{
    TSelectedPrinterRestorer printers;
    TScriptedPrinter& printer = printers.SelectScripted();
    TPreviewBox box(nullptr);
    const AnsiString oldText = Lines("old", 200);
    box.SetText(oldText);
    const int pages = box.GetPageCount();
    ASSERT_GT(pages, 1);
    const AnsiString firstPage = box.GetPageText(1);

    printer.FailOn("GetDeviceCaps", 1, "printer gone");
    EXPECT_THROW(box.SetText(Lines("new", 300)), EPrinterError);
    EXPECT_EQ(box.GetText(), oldText);
    EXPECT_EQ(box.GetPageCount(), pages);
    EXPECT_EQ(box.GetPageText(1), firstPage);

    // The printer is back: the job holds the old rows, as the preview still shows them.
    box.Print();
    ASSERT_FALSE(printer.Pages().empty());
    // A printed page holds the sheet's recording, drawn at the printable corner.
    const TDrawMetafileRecord* sheet = nullptr;
    for (const TMetafileRecord& record : printer.Pages().front().Records()) {
        if (const auto* drawn = std::get_if<TDrawMetafileRecord>(&record)) {
            sheet = drawn;
        }
    }
    ASSERT_NE(sheet, nullptr);
    bool oldRowPrinted = false;
    for (const TRecordedText& item : RecordedTexts(*sheet->Picture)) {
        EXPECT_EQ(item.Text.find("new"), AnsiString::npos) << item.Text;
        oldRowPrinted = oldRowPrinted || item.Text.find("old 1") != AnsiString::npos;
    }
    EXPECT_TRUE(oldRowPrinted);
}

TEST(FailedLayout, FromNoPagesTheNewTextStaysStored)
{
    TSelectedPrinterRestorer printers;
    TScriptedPrinter& printer = printers.SelectScripted();
    TPreviewBox box(nullptr);
    printer.FailOn("GetDeviceCaps", 1, "printer gone");
    const AnsiString text = Lines("first", 3);
    EXPECT_THROW(box.SetText(text), EPrinterError);
    EXPECT_EQ(box.GetText(), text);
    EXPECT_EQ(box.GetPageCount(), 0);

    box.SetText(text);
    EXPECT_EQ(box.GetPageCount(), 1);
}

// A handler that fails passes its failure on. OnPreview fails before the index is touched, so
// the old pages stay with their text; OnPreviewed fails after the new text is laid out, so the
// new text stays with its new pages.
TEST(FailedLayout, AFailingHandlerLeavesTheTextWithItsPages)
{
    TSelectedPrinterRestorer printers;
    printers.SelectScripted();
    TPreviewBox box(nullptr);
    const AnsiString oldText = Lines("old", 200);
    box.SetText(oldText);
    const int oldPages = box.GetPageCount();
    const AnsiString newText = Lines("new", 300);

    box.SetOnPreview([](TObject*) { throw std::runtime_error("OnPreview failed"); });
    EXPECT_THROW(box.SetText(newText), std::runtime_error);
    EXPECT_EQ(box.GetText(), oldText);
    EXPECT_EQ(box.GetPageCount(), oldPages);
    box.SetOnPreview(nullptr);

    box.SetOnPreviewed([](TObject*) { throw std::runtime_error("OnPreviewed failed"); });
    EXPECT_THROW(box.SetText(newText), std::runtime_error);
    EXPECT_EQ(box.GetText(), newText);
    ASSERT_GT(box.GetPageCount(), oldPages);
    AnsiString pagesJoined;
    for (int page = 1; page <= box.GetPageCount(); ++page) {
        pagesJoined += box.GetPageText(page);
    }
    EXPECT_EQ(pagesJoined, newText);
}

// Every row text the last job printed, in order: each printed page holds its sheet's recording.
std::vector<AnsiString> PrintedRows(const TScriptedPrinter& printer)
{
    std::vector<AnsiString> rows;
    for (const TMetafile& page : printer.Pages()) {
        for (const TMetafileRecord& record : page.Records()) {
            if (const auto* drawn = std::get_if<TDrawMetafileRecord>(&record)) {
                for (const TRecordedText& item : RecordedTexts(*drawn->Picture)) {
                    rows.push_back(item.Text);
                }
            }
        }
    }
    return rows;
}

// Lines "L001 …" of 78 bytes and CR LF: 80 bytes, as many as a row of the scripted A4 column
// holds, so that any line-number field makes every line wrap.
AnsiString NumberedLines(int count)
{
    AnsiString text;
    for (int line = 1; line <= count; ++line) {
        AnsiString number = std::to_string(line);
        number.insert(0, 3 - number.size(), '0');
        text += "L" + number + " " + AnsiString(73, static_cast<char>('a' + line % 26)) + "\r\n";
    }
    return text;
}

// Every line printed, each exactly once: the printed rows, joined in order without the page
// labels ("-3-") between sheets, hold each line's text once. With line numbers, a wrapped
// line's later rows begin with an empty field: only each line's first `checkedBytes` count.
void ExpectEveryLinePrinted(const TScriptedPrinter& printer, int lineCount, std::size_t checkedBytes = 78)
{
    AnsiString joined;
    for (const AnsiString& row : PrintedRows(printer)) {
        const bool pageLabel = row.size() >= 3 && row.front() == '-' && row.back() == '-';
        if (!pageLabel) {
            joined += row;
        }
    }
    const AnsiString text = NumberedLines(lineCount);
    std::size_t lineStart = 0;
    for (int line = 1; line <= lineCount; ++line) {
        const std::size_t lineEnd = text.find("\r\n", lineStart);
        const AnsiString lineText = text.substr(lineStart, std::min(lineEnd - lineStart, checkedBytes));
        lineStart = lineEnd + 2;
        const std::size_t first = joined.find(lineText);
        EXPECT_NE(first, AnsiString::npos) << "line " << line << " missing from the print";
        EXPECT_EQ(joined.find(lineText, first + 1), AnsiString::npos) << "line " << line << " printed twice";
    }
}

// Everything a setter may change, as one comparable text.
std::string Settings(TPreviewBox& box)
{
    return std::to_string(box.GetText().size()) + "|" + std::to_string(box.GetColumn()) + "|" +
           std::to_string(box.GetRow()) + "|" + std::to_string(box.GetStartPage()) + "|" +
           std::to_string(box.GetRatio()) + "|" + std::to_string(box.GetPrintOption()) + "|" + box.GetFileName() + "|" +
           std::to_string(box.GetTabSize()) + "|" + std::to_string(box.GetDefaultExt()) + "|" +
           std::to_string(box.GetLineNumber()) + "|" + std::to_string(box.GetPILeftMargin()) + "|" +
           std::to_string(box.GetPITopMargin()) + "|" + std::to_string(box.GetPIRightMargin()) + "|" +
           std::to_string(box.GetPIBottomMargin()) + "|" + std::to_string(box.GetPartition()) + "|" +
           std::to_string(box.GetPartitionGap()) + "|" + box.GetFont()->Name() + "|" +
           std::to_string(box.GetFont()->Size());
}

struct SetterCase {
    const char* name;
    // Brings the box to the state the change starts from; may be empty.
    std::function<void(TPreviewBox&)> prepare;
    std::function<void(TPreviewBox&)> change;
};

const std::vector<SetterCase>& SetterCases()
{
    static const std::vector<SetterCase> cases = {
        {"LineNumber", {}, [](TPreviewBox& box) { box.SetLineNumber(1); }},
        {"TabSize", [](TPreviewBox& box) { box.SetDefaultExt(false); }, [](TPreviewBox& box) { box.SetTabSize(4); }},
        {"Partition", {}, [](TPreviewBox& box) { box.SetPartition(2); }},
        {"PartitionGap", [](TPreviewBox& box) { box.SetPartition(2); },
         [](TPreviewBox& box) { box.SetPartitionGap(200); }},
        {"PILeftMargin", {}, [](TPreviewBox& box) { box.SetPILeftMargin(100); }},
        {"PITopMargin", {}, [](TPreviewBox& box) { box.SetPITopMargin(100); }},
        {"PIRightMargin", {}, [](TPreviewBox& box) { box.SetPIRightMargin(100); }},
        {"PIBottomMargin", {}, [](TPreviewBox& box) { box.SetPIBottomMargin(100); }},
        {"Font",
         {},
         [](TPreviewBox& box) {
             TFont larger;
             larger.Assign(*box.GetFont());
             larger.SetSize(14);
             box.SetFont(&larger);
         }},
        {"FileNameWithAnotherTabSize", {}, [](TPreviewBox& box) { box.SetFileName("prog.pas"); }},
        {"DefaultExt",
         [](TPreviewBox& box) {
             box.SetDefaultExt(false);
             box.SetFileName("prog.pas");
         },
         [](TPreviewBox& box) { box.SetDefaultExt(true); }},
        {"Text", {}, [](TPreviewBox& box) { box.SetText(NumberedLines(30)); }},
        // Redisplays.
        {"FileNameWithTheSameTabSize", {}, [](TPreviewBox& box) { box.SetFileName("other.txt"); }},
        {"PrintOption", {}, [](TPreviewBox& box) { box.SetPrintOption(poFileName); }},
        {"Column", {}, [](TPreviewBox& box) { box.SetColumn(3); }},
        {"Row", {}, [](TPreviewBox& box) { box.SetRow(2); }},
        {"Ratio", {}, [](TPreviewBox& box) { box.SetRatio(50); }},
        {"StartPage", {}, [](TPreviewBox& box) { box.SetStartPage(2); }},
    };
    return cases;
}

// The printer cannot be read when a setter's rebuild begins, so the pages laid out before stay
// on show. The setter's previous value comes back with them, the failure reaches the caller,
// and once the printer is back a print holds every line of the text.
TEST(FailedLayout, APrinterFailureAtTheRebuildPutsEverySettersPreviousValueBack)
{
    for (const SetterCase& c : SetterCases()) {
        SCOPED_TRACE(c.name);
        TSelectedPrinterRestorer printers;
        TScriptedPrinter& printer = printers.SelectScripted();
        TPreviewBox box(nullptr);
        box.SetFileName("lines.txt");
        box.SetText(NumberedLines(120));
        if (c.prepare) {
            c.prepare(box);
        }
        const std::string settings = Settings(box);
        const int pages = box.GetPageCount();
        ASSERT_GT(pages, 1);
        std::vector<AnsiString> pageTexts;
        for (int page = 1; page <= pages; ++page) {
            pageTexts.push_back(box.GetPageText(page));
        }

        printer.FailOn("GetDeviceCaps", 1, "printer gone");
        EXPECT_THROW(c.change(box), EPrinterError);
        EXPECT_EQ(Settings(box), settings);
        ASSERT_EQ(box.GetPageCount(), pages);
        for (int page = 1; page <= pages; ++page) {
            EXPECT_EQ(box.GetPageText(page), pageTexts[static_cast<std::size_t>(page) - 1]);
        }

        box.Print();
        EXPECT_EQ(printer.FinishedJobs(), 1);
        EXPECT_EQ(static_cast<int>(printer.Pages().size()), box.GetPaperCount());
        ExpectEveryLinePrinted(printer, 120);
        EXPECT_EQ(printer.JobTitles().back(), box.GetFileName());

        // The same change, with the printer back, takes effect.
        c.change(box);
        EXPECT_NE(Settings(box), settings);
    }
}

// A failure after the re-layout emptied the index (here the text device fails while a page is
// measured) keeps the new value, as the pages on show are gone: nothing prints, and the next
// re-layout cuts the text with the value it holds.
TEST(FailedLayout, AFailureAfterTheIndexWasEmptiedKeepsTheNewValueWithNoPages)
{
    bool measuringFails = false;
    ScriptedPrinterScope scope({}, {});
    scope.Device().OnMeasure = [&](std::string_view) {
        if (measuringFails) {
            throw EDrawError("the text device failed");
        }
    };
    TPreviewBox box(nullptr);
    box.SetText(NumberedLines(120));
    ASSERT_GT(box.GetPageCount(), 1);

    measuringFails = true;
    EXPECT_THROW(box.SetLineNumber(1), EDrawError);
    EXPECT_EQ(box.GetLineNumber(), 1);
    EXPECT_EQ(box.GetPageCount(), 0);
    EXPECT_EQ(box.GetImageCount(), 0);
    box.Print();
    EXPECT_EQ(scope.Printer().FinishedJobs(), 0);

    measuringFails = false;
    box.Paginate();
    EXPECT_GT(box.GetLineCount(), 120) << "the line-number field makes every line wrap";
    box.Print();
    EXPECT_EQ(static_cast<int>(scope.Printer().Pages().size()), box.GetPaperCount());
    ExpectEveryLinePrinted(scope.Printer(), 120, 40);
}

// Pages laid out for other printer figures no longer fit: they are neither shown nor printed,
// and the print job is discarded with a message that says so.
TEST(FailedLayout, PagesWhoseRowsNoLongerFitAreNeverPrinted)
{
    TSelectedPrinterRestorer printers;
    TScriptedPrinter& printer = printers.SelectScripted();
    TPreviewBox box(nullptr);
    box.SetText(NumberedLines(120));
    ASSERT_GT(box.GetPageCount(), 1);

    // The paper got narrower since the layout; only the figures are read again.
    printer.Metrics().PaperWidth -= 400;
    printer.Metrics().PrintableWidth -= 400;
    box.ReadPrinterInfo();
    try {
        box.Print();
        FAIL() << "pages that no longer fit were printed";
    } catch (const EDrawError& error) {
        EXPECT_NE(std::string(error.what()).find("Page 1 no longer fits"), std::string::npos) << error.what();
    }
    EXPECT_EQ(printer.FinishedJobs(), 0);
    EXPECT_EQ(printer.Calls().back(), "Abort");
    EXPECT_THROW(box.RefreshPreview(), EDrawError);

    box.Paginate();
    box.Print();
    ExpectEveryLinePrinted(printer, 120);
}

} // namespace
