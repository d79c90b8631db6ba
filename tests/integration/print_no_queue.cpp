// A PRINTER that names no print queue: every printer use fails with an error naming it.
#include <gtest/gtest.h>

#include "tests/integration/print_checks.h"

namespace {

TEST(NoSuchQueue, EveryPrinterUseFailsNamingTheQueueAndTheLayoutStays)
{
    print_checks::ExpectUnreachableQueueIsNamed("pp-no-such-queue");
}

} // namespace
