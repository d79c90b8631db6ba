// Format over any format string and argument list: it formats or throws the platform's
// Exception, nothing else, and its result stays within what the directives can produce.
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/ByteText.h"
#include "platform/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzInput input(data, size);
    const int argumentCount = input.InRange(0, 3);
    std::vector<TFormatArg> arguments;
    std::size_t argumentBytes = 0;
    for (int i = 0; i < argumentCount; ++i) {
        switch (input.Byte() % 3) {
        case 0: {
            const std::string_view raw = input.Bytes(4);
            std::int32_t value = 0;
            std::memcpy(&value, raw.data(), raw.size());
            arguments.emplace_back(static_cast<int>(value));
            break;
        }
        case 1: {
            const std::string_view raw = input.Bytes(8);
            double value = 0;
            std::memcpy(&value, raw.data(), raw.size());
            arguments.emplace_back(value);
            break;
        }
        default: {
            const AnsiString value(input.Bytes(input.Byte() % 32));
            argumentBytes += value.size();
            arguments.emplace_back(value);
            break;
        }
        }
    }
    const std::string_view format = input.Rest();

    // Format takes an initializer list: up to three arguments, spelled out.
    const auto formatted = [&]() -> AnsiString {
        switch (arguments.size()) {
        case 0:
            return Format(format, {});
        case 1:
            return Format(format, {arguments[0]});
        case 2:
            return Format(format, {arguments[0], arguments[1]});
        default:
            return Format(format, {arguments[0], arguments[1], arguments[2]});
        }
    };
    try {
        const AnsiString result = formatted();
        if (format.find('%') == std::string_view::npos) {
            FUZZ_CHECK(result == format);
        }
        // A field is at most the widest width or its value: a number of at most 330
        // characters ("%f" of the largest double) or a string argument.
        const std::size_t directives = static_cast<std::size_t>(std::count(format.begin(), format.end(), '%'));
        FUZZ_CHECK(result.size() <= format.size() + directives * (kMaxFormatWidth + 330) + argumentBytes);
    } catch (const Exception&) {
        // The format's error, as it should be.
    }
    return 0;
}
