// Which printer is selected, as lp chooses a destination.
#include <QPrinterInfo>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/EmbeddedPdfPrinter.h"
#include "platform/PrinterSelection.h"

namespace {

// The one selected printer: the only global mutable state of the program.
std::unique_ptr<TPrinter>& SelectedPrinter()
{
    static std::unique_ptr<TPrinter> selected;
    return selected;
}

std::string NonEmptyEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::unique_ptr<TPrinter> SelectPrinter()
{
    if (const std::optional<TNamedQueue> named = QueueNamedByEnvironment()) {
        return MakeCupsPrinter(named->queue);
    }
    return MakeDefaultPrinter();
}

} // namespace

TPrinter& Printer()
{
    std::unique_ptr<TPrinter>& selected = SelectedPrinter();
    if (!selected) {
        selected = SelectPrinter();
    }
    return *selected;
}

std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer)
{
    std::unique_ptr<TPrinter> previous = std::move(SelectedPrinter());
    SelectedPrinter() = std::move(printer);
    return previous;
}

std::optional<TNamedQueue> QueueNamedByEnvironment()
{
    if (std::string queue = NonEmptyEnvironment("LPDEST"); !queue.empty()) {
        return TNamedQueue{std::move(queue), "LPDEST"};
    }
    if (std::string queue = NonEmptyEnvironment("PRINTER"); !queue.empty() && queue != "lp") {
        return TNamedQueue{std::move(queue), "PRINTER"};
    }
    return std::nullopt;
}

bool QueueIsAvailable(const std::string& queueName)
{
    return !QPrinterInfo::printerInfo(QString::fromStdString(queueName)).isNull();
}

std::unique_ptr<TPrinter> MakeDefaultPrinter()
{
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!defaultPrinter.isNull()) {
        return MakeCupsPrinter(defaultPrinter.printerName().toStdString());
    }
    const QList<QPrinterInfo> available = QPrinterInfo::availablePrinters();
    if (!available.isEmpty()) {
        return MakeCupsPrinter(available.front().printerName().toStdString());
    }
    return MakeEmbeddedPdfPrinter(DefaultPdfOutputFolder());
}

std::vector<std::string> PrintQueueNames()
{
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        names.push_back(name.toStdString());
    }
    return names;
}
