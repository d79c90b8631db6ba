// The printers there are through Qt's print support and CUPS, and the one chosen as lp
// chooses a destination.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Printer.h"

// A CUPS queue through Qt's print support, at 600 pixels per inch.
std::unique_ptr<TPrinter> MakeCupsPrinter(const std::string& queueName);

// Whether the spooler knows the queue; false also when no spooler answers.
bool QueueIsAvailable(const std::string& queueName);
// The printer when no queue is named: CUPS's default destination, else the first queue there
// is, else the embedded PDF printer writing to DefaultPdfOutputFolder().
std::unique_ptr<TPrinter> MakeDefaultPrinter();
// The printer selected when nothing chose one: the CUPS destination named by LPDEST, else by
// PRINTER, else MakeDefaultPrinter(). The printer source InstallQtPlatform installs.
std::unique_ptr<TPrinter> MakeSelectedPrinter();

// The CUPS queues there are, by name; empty when there is none or no spooler answers.
std::vector<std::string> PrintQueueNames();
