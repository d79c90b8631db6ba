// Real texts for the measuring tests, from what a Debian system carries: the Japanese message
// catalogues of its base packages (their translations as Japanese, their originals as English,
// each message kept only where it survives code page 932 and back) and C headers, which are
// indented with tabs. Each text is code page 932 with CR LF line ends; empty when the files
// are not there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Types.h"

namespace real_texts {

inline std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The messages of a GNU message catalogue (.mo): originals or translations, header left out.
inline std::vector<std::string> CatalogueMessages(const std::string& path, bool translations)
{
    const std::string bytes = FileBytes(path);
    std::vector<std::string> messages;
    if (bytes.size() < 28) {
        return messages;
    }
    const auto word = [&](std::size_t offset, bool swapped) -> std::uint32_t {
        if (offset + 4 > bytes.size()) {
            return 0;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<unsigned char>(
                bytes[offset + (swapped ? static_cast<std::size_t>(i) : static_cast<std::size_t>(3 - i))]);
            value = (value << 8) | byte;
        }
        return value;
    };
    const bool swapped = word(0, false) != 0x950412deu;
    if (word(0, swapped) != 0x950412deu) {
        return messages;
    }
    const std::uint32_t count = word(8, swapped);
    const std::uint32_t table = word(translations ? 16 : 12, swapped);
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::uint32_t length = word(table + index * 8, swapped);
        const std::uint32_t offset = word(table + index * 8 + 4, swapped);
        if (length == 0 || static_cast<std::size_t>(offset) + length > bytes.size()) {
            continue;
        }
        // Plural forms follow the first form after a NUL.
        messages.push_back(std::string(bytes.c_str() + offset));
    }
    return messages;
}

inline AnsiString CrLfLines(const std::string& utf8OrBytes, bool fromUtf8)
{
    AnsiString text;
    std::size_t start = 0;
    while (start < utf8OrBytes.size()) {
        std::size_t end = utf8OrBytes.find('\n', start);
        if (end == std::string::npos) {
            end = utf8OrBytes.size();
        }
        const std::string line = utf8OrBytes.substr(start, end - start);
        if (!fromUtf8) {
            text += line + "\r\n";
        } else if (const AnsiString encoded = Utf8ToCp932(line); Cp932ToUtf8(encoded) == line) {
            text += encoded + "\r\n";
        }
        start = end + 1;
    }
    return text;
}

inline const char* const kCatalogues[] = {"/usr/share/locale/ja/LC_MESSAGES/apt.mo",
                                          "/usr/share/locale/ja/LC_MESSAGES/coreutils.mo"};

inline AnsiString CatalogueText(bool translations)
{
    AnsiString text;
    for (const char* catalogue : kCatalogues) {
        for (const std::string& message : CatalogueMessages(catalogue, translations)) {
            text += CrLfLines(message, true);
        }
    }
    return text;
}

inline AnsiString JapaneseText()
{
    return CatalogueText(true);
}
inline AnsiString EnglishText()
{
    return CatalogueText(false);
}

// UTF-8 French messages with characters IPAGothic lacks and draws from a fallback face: the
// narrow no-break space before French punctuation, and letters of the place names of
// ISO 3166-2; CR LF line ends.
inline const char* const kFrenchCatalogues[] = {"/usr/share/locale/fr/LC_MESSAGES/appstream.mo",
                                                "/usr/share/locale/fr/LC_MESSAGES/systemd.mo",
                                                "/usr/share/locale/fr/LC_MESSAGES/iso_3166-2.mo"};

inline std::string FrenchText()
{
    std::string text;
    for (const char* catalogue : kFrenchCatalogues) {
        for (const std::string& message : CatalogueMessages(catalogue, true)) {
            std::size_t start = 0;
            while (start <= message.size()) {
                const std::size_t end = std::min(message.find('\n', start), message.size());
                text += message.substr(start, end - start) + "\r\n";
                start = end + 1;
            }
        }
    }
    return text;
}

inline AnsiString CSourceText()
{
    AnsiString text;
    for (const char* header : {"/usr/include/stdio.h", "/usr/include/stdlib.h", "/usr/include/unistd.h"}) {
        text += CrLfLines(FileBytes(header), false);
    }
    return text;
}

} // namespace real_texts
