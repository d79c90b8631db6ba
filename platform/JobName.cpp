// The name a print job goes by, made from its title; every printer names its jobs this way.
#include <cstddef>

#include "platform/ByteText.h"
#include "platform/Printer.h"

namespace {

// The spooler names a job by at most this many bytes of its title.
constexpr std::size_t kJobNameBytes = 31;

// Control bytes would end or split the name in the spooler's listings and a PDF's title.
bool IsControlByte(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

std::string JobName(const AnsiString& title)
{
    AnsiString name;
    std::size_t offset = 0;
    while (offset < title.size() && offset < kJobNameBytes) {
        const auto byte = static_cast<unsigned char>(title[offset]);
        // A control byte is never a trail byte: after a lead byte it is a control byte of its
        // own, and the lead byte stands alone.
        if (IsCp932LeadByte(byte) && offset + 1 < title.size() &&
            !IsControlByte(static_cast<unsigned char>(title[offset + 1]))) {
            if (offset + 2 > kJobNameBytes) {
                break;
            }
            name.append(title, offset, 2);
            offset += 2;
            continue;
        }
        name.push_back(IsControlByte(byte) ? ' ' : static_cast<char>(byte));
        ++offset;
    }
    return Cp932ToUtf8(name);
}
