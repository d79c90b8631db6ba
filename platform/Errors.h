// Failures of the platform and of the component, as C++ exceptions with one base,
// so that a host can show any of them in its error box.
// Messages are UTF-8 text for people; they name what failed and with what.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A value outside its valid range (page queries).
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// The selected printer cannot be reached, opened or driven.
class EPrinterError : public Exception {
public:
    using Exception::Exception;
};

// A file cannot be opened or read.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A drawing surface or picture operation failed.
class EDrawError : public Exception {
public:
    using Exception::Exception;
};

// No installed face can draw a font's text.
class EFontError : public Exception {
public:
    using Exception::Exception;
};
