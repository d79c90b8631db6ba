// The name a print job goes by, made from its title, and the figures a printer lays out with:
// what every printer shares.
#include <cstddef>
#include <string>

#include "platform/ByteText.h"
#include "platform/Printer.h"
#include "platform/Utf8Text.h"
#include "platform/print/EmbeddedPdfPrinter.h"

namespace {

// The spooler names a job by at most this many bytes of its title.
constexpr std::size_t kJobNameBytes = 31;

// Control bytes would end or split the name in the spooler's listings and a PDF's title.
bool IsControlByte(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

std::string JobName(const AnsiString& title, TCodePage codePage)
{
    AnsiString name;
    if (codePage == TCodePage::cpUtf8) {
        // Each character, or escape of a byte that begins none, is kept whole or not at all.
        ForEachUtf8Character(title, [&](std::size_t offset, std::size_t characterBytes, char32_t codePoint) {
            const std::string_view character(title.data() + offset, characterBytes);
            std::string shown = codePoint < 0x20 || codePoint == 0x7F ? std::string(" ") : EscapedName(character);
            if (shown == "\\\\") {
                shown = "\\";
            }
            if (name.size() + shown.size() > kJobNameBytes) {
                return false;
            }
            name += shown;
            return true;
        });
        return name;
    }
    ForEachCp932Character(title, [&](std::size_t offset, std::size_t characterBytes) {
        if (offset + characterBytes > kJobNameBytes) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(title[offset]);
        if (characterBytes == 2 && !IsControlByte(static_cast<unsigned char>(title[offset + 1]))) {
            name.append(title, offset, 2);
        } else if (characterBytes == 2) {
            // A control byte is never a trail byte: the lead byte stands alone, and the
            // control byte becomes a space like any other.
            name.push_back(static_cast<char>(byte));
            name.push_back(' ');
        } else {
            name.push_back(IsControlByte(byte) ? ' ' : static_cast<char>(byte));
        }
        return true;
    });
    return Cp932ToUtf8(name);
}

std::string PdfFileStem(const std::string& jobName)
{
    // An extension is a short run of letters and digits after the last dot.
    constexpr std::size_t kLongestExtension = 8;
    const std::size_t dot = jobName.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == jobName.size() ||
        jobName.size() - dot - 1 > kLongestExtension) {
        return jobName;
    }
    for (std::size_t at = dot + 1; at < jobName.size(); ++at) {
        const auto byte = static_cast<unsigned char>(jobName[at]);
        if (!((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))) {
            return jobName;
        }
    }
    return jobName.substr(0, dot);
}

TPrinterFigures FiguresOf(TPrinter& printer)
{
    TPrinterFigures figures;
    figures.pixelsPerInchX = printer.GetDeviceCaps(LOGPIXELSX);
    figures.pixelsPerInchY = printer.GetDeviceCaps(LOGPIXELSY);
    figures.printableWidth = printer.GetDeviceCaps(HORZRES);
    figures.printableHeight = printer.GetDeviceCaps(VERTRES);
    figures.paperWidth = printer.GetDeviceCaps(PHYSICALWIDTH);
    figures.paperHeight = printer.GetDeviceCaps(PHYSICALHEIGHT);
    figures.offsetLeft = printer.GetDeviceCaps(PHYSICALOFFSETX);
    figures.offsetTop = printer.GetDeviceCaps(PHYSICALOFFSETY);
    return figures;
}
