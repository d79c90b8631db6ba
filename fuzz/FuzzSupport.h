// What the fuzz targets share: a broken invariant ends the run as a finding, and a reader that
// takes the run's settings from the front of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// libFuzzer keeps the input of any run that aborts.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);                     \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

// Takes values off the input's front; an input that runs out gives zeros.
class TFuzzInput {
public:
    TFuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte()
    {
        if (size_ == 0) {
            return 0;
        }
        --size_;
        return *data_++;
    }
    // A value in lowest..highest.
    int InRange(int lowest, int highest)
    {
        const unsigned span = static_cast<unsigned>(highest - lowest) + 1;
        const unsigned raw = static_cast<unsigned>(Byte()) << 8 | Byte();
        return lowest + static_cast<int>(raw % span);
    }
    std::string_view Bytes(std::size_t count)
    {
        if (count > size_) {
            count = size_;
        }
        const std::string_view taken(reinterpret_cast<const char*>(data_), count);
        data_ += count;
        size_ -= count;
        return taken;
    }
    std::string_view Rest() { return Bytes(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};
