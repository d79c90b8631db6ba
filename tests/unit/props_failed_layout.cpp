// A new text whose re-layout fails because the printer cannot be read: the pages on show and
// the text they were cut from stay together, so a later print prints what the preview shows.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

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

} // namespace
