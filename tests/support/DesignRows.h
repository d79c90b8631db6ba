// Rows as the layout rules state them, for checking the layout's own fit search: the whole
// line measured first, then the plain bisection over the whole line, then the lead-byte step.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ByteText.h"
#include "preview/LayoutRules.h"

namespace design_rows {

// The bisection over the whole line, exactly as the layout rules state it.
inline int PlainBisection(int lineLength, const std::function<bool(int)>& fits)
{
    if (fits(lineLength)) {
        return lineLength;
    }
    int lo = 1;
    int hi = lineLength;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

struct TDesignRow {
    // Bytes of the text the row consumes, its CR LF included.
    int consumedBytes = 0;
    // The row's bytes with tabs expanded, as drawn without a line-number field.
    std::string text;
};

// The rows from the start of `text` (at most `maxRows`), every candidate measured whole by
// `widthPixels` after tab expansion against `roomPixels`.
inline std::vector<TDesignRow> DesignRowsOf(const std::string& text,
                                            const std::function<int(std::string_view)>& widthPixels, int roomPixels,
                                            int tabSize, int maxRows)
{
    std::vector<TDesignRow> rows;
    std::size_t position = 0;
    while (static_cast<int>(rows.size()) < maxRows && position < text.size() && text[position] != '\0') {
        const char* row = text.c_str() + position;
        const int lineLength = LineLength(row);
        const auto fits = [&](int j) {
            return widthPixels(ExpandTabs(std::string_view(row, static_cast<std::size_t>(j)), tabSize)) <= roomPixels;
        };
        int k = PlainBisection(lineLength, fits);
        if (k >= 1 && k < lineLength && StrByteType(row, k - 1) == TMbcsByteType::mbLeadByte) {
            --k;
        }
        int consumed = k;
        if (row[k] == '\r' && row[k + 1] == '\n') {
            consumed += 2;
        }
        if (consumed == 0) {
            break;
        }
        rows.push_back(TDesignRow{consumed, ExpandTabs(std::string_view(row, static_cast<std::size_t>(k)), tabSize)});
        position += static_cast<std::size_t>(consumed);
    }
    return rows;
}

} // namespace design_rows
