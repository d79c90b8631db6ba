// What the benchmarks share: the application they run in (offscreen unless a platform is
// chosen, the Windows face names substituted), a wrapper of the real text device that counts
// and watches its measurements, laying out every page of a text, clocks and the process's peak
// resident memory.
#pragma once

#include <sys/resource.h>

#include <QApplication>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "demo/CommandLine.h"
#include "demo/StartUp.h"
#include "platform/Canvas.h"
#include "platform/TextDevice.h"
#include "platform/qt/QtApplication.h"
#include "preview/PrevBox.h"

namespace bench {

// Chooses the offscreen platform unless the environment names one, before the application
// reads it.
struct TOffscreenUnlessChosen {
    TOffscreenUnlessChosen()
    {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
    }
};

// The Qt application of a benchmark, with the Japanese font substitutions installed. The font
// configuration is read alongside making it, as the program does; it is waited for before the
// constructor returns unless the benchmark waits itself, where the program does, before its first
// font. The first file of `startLine`, if any, is read meanwhile too, as the program reads it.
class TBenchApplication : private TOffscreenUnlessChosen {
public:
    enum class TFonts { kReady, kWaitedForLater };

    TBenchApplication(int& argc, char** argv, TFonts fonts = TFonts::kReady, const TCommandLine& startLine = {})
        : startFile_(startLine),
          application_(argc, argv)
    {
        InstallQtPlatform();
        if (fonts == TFonts::kReady) {
            fontConfiguration_.Wait();
        }
    }

    void WaitForFontConfiguration() { fontConfiguration_.Wait(); }
    TStartFile& StartFile() { return startFile_; }

private:
    TFontConfigurationLoad fontConfiguration_;
    TStartFile startFile_;
    QApplication application_;
};

// Measures with another device (the real font engine), counting the whole-string measurements,
// the requests for advances and their bytes, and calls OnMeasure before each one.
class TInstrumentedTextDevice final : public TTextDevice {
public:
    explicit TInstrumentedTextDevice(std::unique_ptr<TTextDevice> measuring) : measuring_(std::move(measuring)) {}

    std::function<void()> OnMeasure;

    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        if (OnMeasure) {
            OnMeasure();
        }
        ++measurements_;
        measuredBytes_ += static_cast<long long>(bytes.size());
        return measuring_->TextExtent(font, bytes);
    }
    bool CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const override
    {
        if (OnMeasure) {
            OnMeasure();
        }
        ++advanceLookups_;
        advanceBytes_ += static_cast<long long>(bytes.size());
        return measuring_->CharacterAdvances(font, bytes, advances64);
    }

    long long Measurements() const { return measurements_; }
    long long MeasuredBytes() const { return measuredBytes_; }
    // Requests for advances, and the bytes they covered.
    long long AdvanceLookups() const { return advanceLookups_; }
    long long AdvanceBytes() const { return advanceBytes_; }

private:
    std::unique_ptr<TTextDevice> measuring_;
    mutable long long measurements_ = 0;
    mutable long long measuredBytes_ = 0;
    mutable long long advanceLookups_ = 0;
    mutable long long advanceBytes_ = 0;
};

// What laying out every page of a text covered.
struct TPagesLaidOut {
    std::size_t bytes = 0;
    long long rows = 0;
    int pages = 0;
};

// Lays out page after page of `text` into `column` on `surface` (measure only, the line carried
// from page to page) until the text ends or a page takes no byte.
inline TPagesLaidOut LayOutPages(TPreviewBox& box, TCanvas& surface, const std::string& text, const TRect& column)
{
    TPagesLaidOut laidOut;
    int firstRow = 1;
    TPreviewBox::TLineCarry lineCarry;
    while (laidOut.bytes < text.size()) {
        const auto [bytes, rows] =
            box.LayoutPage(surface, text.c_str() + laidOut.bytes, column, firstRow, true, &lineCarry);
        if (bytes == 0) {
            break;
        }
        laidOut.bytes += static_cast<std::size_t>(bytes);
        firstRow += rows;
        laidOut.rows += rows;
        ++laidOut.pages;
    }
    return laidOut;
}

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time the whole process has used so far, on all its threads, user and system, in
// milliseconds.
inline double ProcessorMilliseconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    const auto milliseconds = [](const timeval& time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// Peak resident set size in kB since the start or the last ResetPeakResident; -1 if the
// kernel does not tell.
inline long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Starts the peak resident set size afresh from the current size; false if the kernel refused.
inline bool ResetPeakResident()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return static_cast<bool>(clearRefs);
}

} // namespace bench
