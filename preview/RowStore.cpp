#include "preview/RowStore.h"

#include <limits>

namespace {

// A value and its sign in the low bit, so that small differences either way are small codes.
std::uint32_t Zigzag(std::int64_t value)
{
    return static_cast<std::uint32_t>(value < 0 ? ((-value) << 1) - 1 : value << 1);
}

std::int64_t Unzigzag(std::uint32_t code)
{
    return (code & 1U) != 0 ? -static_cast<std::int64_t>((code + 1) >> 1) : static_cast<std::int64_t>(code >> 1);
}

void PutCode(std::vector<std::uint8_t>& codes, std::uint32_t value)
{
    while (value >= 0x80) {
        codes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    codes.push_back(static_cast<std::uint8_t>(value));
}

std::uint32_t GetCode(const std::uint8_t*& at)
{
    std::uint32_t value = 0;
    int shift = 0;
    while ((*at & 0x80) != 0) {
        value |= static_cast<std::uint32_t>(*at & 0x7F) << shift;
        shift += 7;
        ++at;
    }
    value |= static_cast<std::uint32_t>(*at) << shift;
    ++at;
    return value;
}

} // namespace

void TRowStore::Clear()
{
    closed_ = false;
    std::vector<std::uint8_t>().swap(codes_);
    std::vector<std::uint32_t>().swap(pageEnds_);
}

bool TRowStore::MakeRoom(std::size_t extra)
{
    // The whole budget is reserved at once, a sixteenth of it for the page ends: room never
    // moves (no old and new copy held at once, no freed blocks left behind), and what no page
    // has written to yet takes no memory.
    if (codes_.capacity() == 0 && pageEnds_.capacity() == 0) {
        pageEnds_.reserve(budgetBytes_ / 16 / sizeof(std::uint32_t));
        codes_.reserve(budgetBytes_ - pageEnds_.capacity() * sizeof(std::uint32_t));
    }
    return pageEnds_.size() < pageEnds_.capacity() && codes_.size() + extra <= codes_.capacity();
}

bool TRowStore::Append(const std::vector<std::int32_t>& rowBytes)
{
    if (closed_ || codes_.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        closed_ = true;
        return false;
    }
    // A code takes at most five bytes.
    if (!MakeRoom((rowBytes.size() + 1) * 5)) {
        closed_ = true;
        return false;
    }
    PutCode(codes_, static_cast<std::uint32_t>(rowBytes.size()));
    std::int64_t previous = 0;
    for (const std::int32_t bytes : rowBytes) {
        PutCode(codes_, Zigzag(std::int64_t{bytes} - previous));
        previous = bytes;
    }
    pageEnds_.push_back(static_cast<std::uint32_t>(codes_.size()));
    return true;
}

bool TRowStore::Rows(int pageNo, std::vector<std::int32_t>& rowBytes) const
{
    rowBytes.clear();
    if (pageNo < 1 || pageNo > StoredPages()) {
        return false;
    }
    const std::size_t begin = pageNo == 1 ? 0 : pageEnds_[static_cast<std::size_t>(pageNo) - 2];
    const std::uint8_t* at = codes_.data() + begin;
    const std::uint32_t rows = GetCode(at);
    rowBytes.reserve(rows);
    std::int64_t previous = 0;
    for (std::uint32_t row = 0; row < rows; ++row) {
        previous += Unzigzag(GetCode(at));
        rowBytes.push_back(static_cast<std::int32_t>(previous));
    }
    return true;
}
