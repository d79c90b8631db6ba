// A page index set straight into a box, without paginating, for the tests of what is drawn
// from the pages (sheets, sheet images).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preview/PrevBox.h"
#include "tests/support/Probe.h"

// Page p (1-based) holds the one line "Pp" followed by CR LF, and its first row is numbered
// (p - 1) × rowsPerPage + 1; the index ends, as pagination leaves it, with the text's end and
// the row after the last page.
inline void SetOneLinePages(TPreviewBox& box, int pageCount, int partition, int rowsPerPage)
{
    AnsiString text;
    std::vector<std::int32_t> starts;
    std::vector<std::int32_t> firstRows;
    for (int page = 1; page <= pageCount; ++page) {
        starts.push_back(static_cast<int>(text.size()));
        firstRows.push_back((page - 1) * rowsPerPage + 1);
        text += "P" + std::to_string(page) + "\r\n";
    }
    starts.push_back(static_cast<int>(text.size()));
    firstRows.push_back(pageCount * rowsPerPage + 1);
    TPreviewBoxProbe::FText(box) = text;
    TPreviewBoxProbe::FPageStarts(box) = starts;
    TPreviewBoxProbe::FPageLines(box) = firstRows;
    TPreviewBoxProbe::FPageCount(box) = pageCount;
    TPreviewBoxProbe::FPartition(box) = partition;
}
