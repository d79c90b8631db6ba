// Which printer is selected.
#include "platform/PrinterSelection.h"

#include <atomic>
#include <cstdlib>

#include "platform/Errors.h"

namespace {

// The one selected printer: the only global mutable state of the program.
std::unique_ptr<TPrinter>& SelectedPrinter()
{
    static std::unique_ptr<TPrinter> selected;
    return selected;
}

std::atomic<TPrinterSource>& InstalledSource()
{
    static std::atomic<TPrinterSource> source{nullptr};
    return source;
}

// An unset variable and one set to an empty string both come back as an empty string, so callers
// test only for emptiness.
std::string NonEmptyEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

} // namespace

TPrinter& Printer()
{
    std::unique_ptr<TPrinter>& selected = SelectedPrinter();
    if (!selected) {
        // The acquire load pairs with the release store in SetPrinterSource, so whatever the
        // installing thread wrote beforehand is visible here.
        const TPrinterSource source = InstalledSource().load(std::memory_order_acquire);
        if (source == nullptr) {
            throw EPrinterError("No printer is selected, and no printer source is installed to choose one");
        }
        // If the source throws, the selection stays empty and the next call asks the source again.
        selected = source();
    }
    return *selected;
}

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer)
{
    // Never asks the source for a printer: the result is null when none was created. Passing null
    // empties the selection, so the next Printer() call creates one anew.
    std::unique_ptr<TPrinter> previous = std::move(SelectedPrinter());
    SelectedPrinter() = std::move(printer);
    return previous;
}

void SetPrinterSource(TPrinterSource source)
{
    InstalledSource().store(source, std::memory_order_release);
}

std::optional<TNamedQueue> QueueNamedByEnvironment()
{
    if (std::string queue = NonEmptyEnvironment("LPDEST"); !queue.empty()) {
        return TNamedQueue{std::move(queue), "LPDEST"};
    }
    // Only PRINTER treats "lp" as no queue; LPDEST set to "lp" names a queue of that name.
    if (std::string queue = NonEmptyEnvironment("PRINTER"); !queue.empty() && queue != "lp") {
        return TNamedQueue{std::move(queue), "PRINTER"};
    }
    return std::nullopt;
}
