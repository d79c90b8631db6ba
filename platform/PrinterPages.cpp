// A job's pages made and printed one after the other, on the caller's thread: what a printer
// does that makes no pages of its own, for a count known at once or at the end.
#include "platform/Printer.h"

#include <memory>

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

namespace {

// Pages printed one after the other at the end, once their count is known.
class TPagesAtTheEnd final : public TPrinter::TPageFeed {
public:
    TPagesAtTheEnd(TPrinter& printer, const TPrinter::TPageRecorder& record, const TPrinter::TPagesDone& pagesDone)
        : printer_(printer),
          record_(record),
          pagesDone_(pagesDone)
    {}
    void PagesKnown(int /*pagesKnown*/) override {}
    bool Finish(int pageCount) override { return printer_.PrintPages(pageCount, record_, pagesDone_); }

private:
    TPrinter& printer_;
    const TPrinter::TPageRecorder& record_;
    const TPrinter::TPagesDone& pagesDone_;
};

} // namespace

std::unique_ptr<TPrinter::TPageFeed> TPrinter::StartPages(const TPageRecorder& record, const TPagesDone& pagesDone,
                                                          int /*pagesExpected*/)
{
    return std::make_unique<TPagesAtTheEnd>(*this, record, pagesDone);
}
