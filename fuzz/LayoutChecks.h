// The layout invariants the layout targets share, over a box whose text is set and whose
// printer is `printer`: pages follow one another without gap or overlap and together hold the
// text up to its NUL; every page laid out again from its start takes exactly its bytes and rows
// (no rows only for a form feed that follows another or starts the text), and drawing it from
// its own bytes (as a sheet does) the same; drawn rows stay inside the page; the page size is
// the largest page's; Print sends PaperCount sheets. Surfaces are prepared as pagination
// prepares its own, UTF-8 text measured with the UTF-8 character set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/Metafile.h"
#include "platform/ScriptedPrinter.h"
#include "preview/PrevBox.h"

namespace fuzz_layout {

inline void PrepareSurface(TMetafileCanvas& surface, TPreviewBox& box, TScriptedPrinter& printer)
{
    surface.Font().SetPixelsPerInch(printer.GetDeviceCaps(LOGPIXELSY));
    surface.Font().Assign(*box.GetFont());
    if (box.GetCodePage() == TCodePage::cpUtf8) {
        surface.Font().SetCharset(UTF8_CHARSET);
    }
}

// Checks the invariants above over the box's text `text`; `atPageStart(offset)` is called with
// the offset in the shown text where each page begins, for a target's own checks.
template <typename PageStartCheck>
void CheckPagination(TPreviewBox& box, TScriptedPrinter& printer, const AnsiString& text, PageStartCheck&& atPageStart)
{
    const std::size_t nul = text.find('\0');
    const AnsiString shownText = nul == AnsiString::npos ? text : text.substr(0, nul);
    const int pageCount = box.GetPageCount();
    FUZZ_CHECK(pageCount >= 0);
    if (pageCount == 0) {
        FUZZ_CHECK(box.GetLineCount() == 0);
        FUZZ_CHECK(box.GetImageCount() == 0);
    }

    TMetafile measuringPicture;
    TMetafileCanvas measuring(measuringPicture, printer);
    PrepareSurface(measuring, box, printer);
    const TRect page{0, 0, box.GetPartitionWidth(), box.GetPartitionHeight()};

    std::size_t offset = 0;
    int largestPage = 0;
    for (int pageNo = 1; pageNo <= pageCount; ++pageNo) {
        const AnsiString pageText = box.GetPageText(pageNo);
        FUZZ_CHECK(!pageText.empty());
        FUZZ_CHECK(shownText.compare(offset, pageText.size(), pageText) == 0);
        atPageStart(offset);
        const int firstRow = box.GetPageLine(pageNo);
        const auto measured = box.LayoutPage(measuring, shownText.c_str() + offset, page, firstRow, true);
        FUZZ_CHECK(measured.first == static_cast<int>(pageText.size()));
        // Only a form feed that follows another, or starts the text, makes a page without rows.
        FUZZ_CHECK(measured.second > 0 || (box.GetFormFeed() && (pageText == "\f" || pageText == "\f\r\n")));
        const int nextFirstRow = pageNo < pageCount ? box.GetPageLine(pageNo + 1) : box.GetLineCount() + 1;
        FUZZ_CHECK(nextFirstRow == firstRow + measured.second);

        TMetafile drawnPicture;
        TMetafileCanvas drawing(drawnPicture, printer);
        PrepareSurface(drawing, box, printer);
        // Drawn as a sheet draws it: from the page's own bytes, with nothing after them.
        const auto drawn = box.LayoutPage(drawing, pageText.c_str(), page, firstRow, false);
        FUZZ_CHECK(drawn == measured);
        drawing.Close();
        for (const TRecordedText& row : RecordedTexts(drawnPicture)) {
            FUZZ_CHECK(row.X >= page.Left && row.X <= page.Right);
            FUZZ_CHECK(row.Y >= page.Top && row.Y <= page.Bottom);
        }

        offset += pageText.size();
        largestPage = std::max(largestPage, static_cast<int>(pageText.size()));
    }
    measuring.Close();
    if (pageCount > 0) {
        // Each page matched the shown text where the one before ended: together they are it.
        FUZZ_CHECK(offset == shownText.size());
        FUZZ_CHECK(box.GetPageSize() == largestPage);
    }

    box.Print();
    if (pageCount > 0) {
        FUZZ_CHECK(printer.FinishedJobs() == 1);
        FUZZ_CHECK(static_cast<int>(printer.Pages().size()) == box.GetPaperCount());
    } else {
        FUZZ_CHECK(printer.FinishedJobs() == 0);
    }
}

} // namespace fuzz_layout
