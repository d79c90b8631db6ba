// The name a print job goes by, made from its title; every printer names its jobs this way.
#include <cstddef>

#include "platform/ByteText.h"
#include "platform/Printer.h"

namespace {

// The spooler names a job by at most this many bytes of its title.
constexpr std::size_t kJobNameBytes = 31;

} // namespace

std::string JobName(const AnsiString& title)
{
    AnsiString name;
    ForEachCp932Character(title, [&](std::size_t offset, std::size_t characterBytes) {
        if (offset + characterBytes > kJobNameBytes) {
            return false;
        }
        if (characterBytes == 2) {
            name.append(title, offset, 2);
        } else {
            const auto byte = static_cast<unsigned char>(title[offset]);
            name.push_back(byte < 0x20 || byte == 0x7F ? ' ' : static_cast<char>(byte));
        }
        return true;
    });
    return Cp932ToUtf8(name);
}
