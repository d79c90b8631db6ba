// One iconv conversion direction, owned: opened in the constructor, closed with the object.
#pragma once

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>

#include "platform/Errors.h"

class IconvHandle {
public:
    IconvHandle(const char* toCode, const char* fromCode) : handle_(iconv_open(toCode, fromCode))
    {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw Exception(std::string("cannot open the iconv converter from ") + fromCode + " to " + toCode + ": " +
                            std::strerror(errno));
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    ~IconvHandle() { iconv_close(handle_); }

    iconv_t Get() const { return handle_; }
    // Back to the initial state, after a refused sequence.
    void Reset() const { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t handle_;
};
