// Scripted printers selected for the life of a test. The selected printer is the one global
// of the platform layer, so every test that selects one puts the printer selected before it
// back when it ends, and a test program's tests cannot see each other's printers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/Printer.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/TextDevice.h"

// Measures like the fixed-pitch device (a single byte 50 pixels wide, a double-byte character
// 100, rows 100 high at 12 points and 600 pixels per inch), reshaped where a test file needs a
// character of its own, and lets a test watch (or fail) every measurement.
class THookedTextDevice final : public TTextDevice {
public:
    using TReshape = std::function<TSize(std::string_view bytes, TSize fixedPitchExtent)>;

    explicit THookedTextDevice(TReshape reshape = {}) : reshape_(std::move(reshape)) {}

    std::function<void(std::string_view)> OnMeasure;

    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        if (OnMeasure) {
            OnMeasure(bytes);
        }
        const TSize extent = fixed_.TextExtent(font, bytes);
        return reshape_ ? reshape_(bytes, extent) : extent;
    }

private:
    TFixedPitchTextDevice fixed_;
    TReshape reshape_;
};

// Selects printers one after another; the printer selected before the first of them is put
// back by Restore or at the latest on destruction.
class TSelectedPrinterRestorer {
public:
    TSelectedPrinterRestorer() = default;
    TSelectedPrinterRestorer(const TSelectedPrinterRestorer&) = delete;
    TSelectedPrinterRestorer& operator=(const TSelectedPrinterRestorer&) = delete;
    ~TSelectedPrinterRestorer() { Restore(); }

    void Select(std::unique_ptr<TPrinter> printer)
    {
        auto previous = SetPrinter(std::move(printer));
        if (!savedPrinterTaken_) {
            savedPrinter_ = std::move(previous);
            savedPrinterTaken_ = true;
        }
    }

    TScriptedPrinter& SelectScripted(TScriptedPrinterMetrics metrics = {},
                                     std::unique_ptr<TTextDevice> textDevice = nullptr)
    {
        auto printer = std::make_unique<TScriptedPrinter>(std::move(metrics), std::move(textDevice));
        TScriptedPrinter& selected = *printer;
        Select(std::move(printer));
        return selected;
    }

    void Restore()
    {
        if (savedPrinterTaken_) {
            SetPrinter(std::move(savedPrinter_));
            savedPrinterTaken_ = false;
        }
    }

private:
    std::unique_ptr<TPrinter> savedPrinter_;
    bool savedPrinterTaken_ = false;
};

// A scripted printer measuring with a hooked device, selected while the scope lives.
class ScriptedPrinterScope {
public:
    explicit ScriptedPrinterScope(TScriptedPrinterMetrics metrics = {}, THookedTextDevice::TReshape reshape = {})
    {
        auto device = std::make_unique<THookedTextDevice>(std::move(reshape));
        device_ = device.get();
        printer_ = &selection_.SelectScripted(std::move(metrics), std::move(device));
    }

    THookedTextDevice& Device() { return *device_; }
    TScriptedPrinter& Printer() { return *printer_; }

private:
    TSelectedPrinterRestorer selection_;
    THookedTextDevice* device_ = nullptr;
    TScriptedPrinter* printer_ = nullptr;
};

// A test that selects scripted (or other) printers; the printer selected before the test is
// back after TearDown.
class ScriptedPrinterTest : public ::testing::Test {
protected:
    TScriptedPrinter& InstallPrinter(TScriptedPrinterMetrics metrics = {},
                                     std::unique_ptr<TTextDevice> textDevice = nullptr)
    {
        return selection_.SelectScripted(std::move(metrics), std::move(textDevice));
    }

    void InstallAnyPrinter(std::unique_ptr<TPrinter> printer) { selection_.Select(std::move(printer)); }

    void TearDown() override { selection_.Restore(); }

private:
    TSelectedPrinterRestorer selection_;
};
