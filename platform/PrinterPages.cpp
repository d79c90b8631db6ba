// A job's pages made and printed one after the other, on the caller's thread: what a printer
// does that makes no pages of its own.
#include "platform/Printer.h"

bool TPrinter::PrintPages(int pageCount, const TPageRecorder& record, const TPagesDone& pagesDone)
{
    for (int index = 0; index < pageCount; ++index) {
        if (std::shared_ptr<const TMetafile> recording = record(index, nullptr)) {
            Canvas().Draw(0, 0, std::move(recording));
        }
        if (!pagesDone(index + 1)) {
            return false;
        }
        if (index + 1 < pageCount) {
            NewPage();
        }
    }
    return true;
}
