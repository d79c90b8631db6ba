// Which printer is selected, as lp chooses a destination.
#include "platform/qt/QtPrinterSelection.h"

#include <QPrinterInfo>

#include <memory>
#include <optional>
#include <string>

#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"

// Resolves a printer through a chain of fallbacks, each tried only when the one before it gives
// nothing. A queue named by the environment goes straight to MakeCupsPrinter without a check that
// the spooler knows it.
std::unique_ptr<TPrinter> MakeSelectedPrinter()
{
    if (const std::optional<TNamedQueue> named = QueueNamedByEnvironment()) {
        return MakeCupsPrinter(named->queue);
    }
    return MakeDefaultPrinter();
}

bool QueueIsAvailable(const std::string& queueName)
{
    // Qt answers an unknown name with a null printer info.
    return !QPrinterInfo::printerInfo(QString::fromStdString(queueName)).isNull();
}

std::unique_ptr<TPrinter> MakeDefaultPrinter()
{
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (!defaultPrinter.isNull()) {
        return MakeCupsPrinter(defaultPrinter.printerName().toStdString());
    }
    const QList<QPrinterInfo> available = QPrinterInfo::availablePrinters();
    // Queues can exist with none marked as default; front() must not be called on an empty list.
    if (!available.isEmpty()) {
        return MakeCupsPrinter(available.front().printerName().toStdString());
    }
    return MakeEmbeddedPdfPrinter(DefaultPdfOutputFolder());
}

std::vector<std::string> PrintQueueNames()
{
    std::vector<std::string> names;
    // Asking for names alone spares Qt building a QPrinterInfo per queue.
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        names.push_back(name.toStdString());
    }
    return names;
}
