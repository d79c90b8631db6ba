// The one selected printer: the program's only global mutable state.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Printer.h"

// The selected printer. Created on first use: the CUPS destination named by LPDEST, else by
// PRINTER (as lp chooses), else CUPS's default destination, else the first queue there is,
// else the embedded PDF printer when no queue exists.
TPrinter& Printer();
// Replaces the selected printer (tests, hosts); returns the previous one, if it was created.
std::unique_ptr<TPrinter> SetPrinter(std::unique_ptr<TPrinter> printer);

// A CUPS queue through Qt's print support, at 600 pixels per inch.
std::unique_ptr<TPrinter> MakeCupsPrinter(const std::string& queueName);

// A print queue named by the environment, as lp reads it: LPDEST, else PRINTER, whose
// traditional placeholder value "lp" names none.
struct TNamedQueue {
    std::string queue;
    // "LPDEST" or "PRINTER".
    std::string variable;
};
std::optional<TNamedQueue> QueueNamedByEnvironment();
// Whether the spooler knows the queue; false also when no spooler answers.
bool QueueIsAvailable(const std::string& queueName);
// The printer when no queue is named: CUPS's default destination, else the first queue there
// is, else the embedded PDF printer writing to DefaultPdfOutputFolder().
std::unique_ptr<TPrinter> MakeDefaultPrinter();

// The CUPS queues there are, by name; empty when there is none or no spooler answers.
std::vector<std::string> PrintQueueNames();
