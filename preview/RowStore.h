// The rows pagination found, page by page, so that a sheet draws its pages' rows without
// searching for them again. A row is the bytes it consumes of the text (its CR LF included
// when one ends it); a page's rows are coded as their count and then each row's difference
// from the row before it (zigzag, seven bits a byte), so that the full rows of a page take a
// byte each. The store never holds more than its budget: once a page would not fit, that page
// and every later one are not kept, and a sheet lays them out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TRowStore {
public:
    // About a byte per row: the first two to three million rows of a text, at most 49152 pages.
    static constexpr std::size_t kDefaultBudgetBytes = std::size_t{3} << 20;

    explicit TRowStore(std::size_t budgetBytes = kDefaultBudgetBytes) : budgetBytes_(budgetBytes) {}

    // Forgets every page and gives the memory back; pages are accepted again.
    void Clear();
    // No later page is accepted until Clear.
    void Close() { closed_ = true; }
    // Keeps the rows of the page after the last one kept; false, and closed from then on, when
    // they would exceed the budget or the store is closed.
    bool Append(const std::vector<std::int32_t>& rowBytes);
    // Pages 1..StoredPages() are kept.
    int StoredPages() const { return static_cast<int>(pageEnds_.size()); }
    // The rows of page `pageNo` (from 1) into `rowBytes`; false when the page is not kept.
    bool Rows(int pageNo, std::vector<std::int32_t>& rowBytes) const;
    // The room the store has reserved, never more than its budget.
    std::size_t Bytes() const { return codes_.capacity() + pageEnds_.capacity() * sizeof(std::uint32_t); }

private:
    // Whether there is room for `extra` more bytes of codes and one more page.
    bool MakeRoom(std::size_t extra);

    std::size_t budgetBytes_;
    bool closed_ = false;
    std::vector<std::uint8_t> codes_;
    // The end of each kept page's codes in codes_.
    std::vector<std::uint32_t> pageEnds_;
};
