// The demo window as a person meets it with a long text: started with FILE (as
// `printpreview FILE`), the time from the program's start to the first sheet painted; during
// the layout, End pressed and the time until the grid shows the last sheet laid out so far; a
// press on the Partition spin box and the time until the new layout has started and until its
// first sheets are painted; then the time until the whole text is laid out, beside the same
// text laid out at once in the same run. Each input arrives from another thread at a moment
// the window does not choose, as a person's would. Run under a private X server:
//
//     xvfb-run -a build/bench/bench_window FILE
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "bench/BenchSupport.h"
#include "demo/CommandLine.h"
#include "demo/Frame.h"
#include "demo/StartUp.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtControls.h"
#include "preview/PrevBox.h"

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point from, TClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Paints of the sheet images, as the window system asks for them.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(QWidget* box) : box_(box) {}
    TClock::time_point lastSheetPaint{};
    int sheetPaints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto* const widget = qobject_cast<const QWidget*>(watched);
            if (widget != nullptr && widget != box_ && box_->isAncestorOf(widget)) {
                lastSheetPaint = TClock::now();
                ++sheetPaints;
            }
        }
        return false;
    }

private:
    QWidget* box_;
};

// Runs the event loop until `done` holds or `limit` passes; false on the limit.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = TClock::now() + limit;
    while (!done()) {
        if (TClock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Posts `input` to the window's thread from another thread after `delay`; answers the moment
// it was posted.
TClock::time_point PostFromAnotherThread(QObject* receiver, std::function<void()> input,
                                         std::chrono::milliseconds delay)
{
    std::atomic<TClock::time_point::rep> postedAt{0};
    std::thread poster([&] {
        std::this_thread::sleep_for(delay);
        postedAt = TClock::now().time_since_epoch().count();
        QMetaObject::invokeMethod(receiver, input, Qt::QueuedConnection);
    });
    while (postedAt == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    poster.join();
    return TClock::time_point(TClock::duration(postedAt.load()));
}

} // namespace

int main(int argc, char** argv)
{
    const TClock::time_point programStart = TClock::now();
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window FILE (under xvfb-run -a)\n");
        return 2;
    }
    const std::string file = argv[1];
    // As the program starts: the font configuration and FILE are read while the application and the
    // window are made.
    const TCommandLine commandLine = ParseCommandLine({file});
    TFontConfigurationLoad fontConfiguration;
    TStartFile startFile(commandLine);
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    InstallQtPlatform();

    fontConfiguration.Wait();
    auto form = std::make_unique<TForm1>();
    TPreviewBox& box = *form->PreviewBox1;
    TPaintWatch paints(NativeWidget(box));
    application.installEventFilter(&paints);
    int layoutsStarted = 0;
    TClock::time_point layoutStartedAt{};
    box.SetOnPreview([&](TObject*) {
        ++layoutsStarted;
        layoutStartedAt = TClock::now();
    });

    TClock::time_point layoutEndedAt{};
    box.SetOnProgress(
        [&, windowProgress = box.GetOnProgress()](TObject* sender, TProgressStage stage, int done, int total) {
            if (stage == TProgressStage::psLayoutStep && done == total) {
                layoutEndedAt = TClock::now();
            }
            return windowProgress(sender, stage, done, total);
        });

    const TClock::time_point windowMade = TClock::now();
    PrepareWindow(*form, commandLine, &startFile);
    const TClock::time_point fileShown = TClock::now();
    form->show();
    // Keys reach the window's shortcuts once it is the active window.
    form->activateWindow();
    if (!RunUntil([&] { return box.GetImageCount() > 0 && paints.sheetPaints > 0; }, std::chrono::seconds(30))) {
        std::fprintf(stderr, "no sheet was painted\n");
        return 1;
    }
    const double firstSheets = Seconds(programStart, paints.lastSheetPaint);
    const bool layingOutAtFirstSheets = box.LayingOut();

    // End during the layout: the grid shows the last sheet laid out so far.
    double endToGrid = -1;
    if (box.LayingOut()) {
        const int paintsBefore = paints.sheetPaints;
        const TClock::time_point pressed = PostFromAnotherThread(
            form.get(), [&] { QTest::keyClick(form.get(), Qt::Key_End); }, std::chrono::milliseconds(130));
        if (RunUntil([&] { return box.GetStartPage() > 1 && paints.sheetPaints > paintsBefore; },
                     std::chrono::seconds(30))) {
            endToGrid = Seconds(pressed, paints.lastSheetPaint);
        }
    }
    const bool layingOutAfterEnd = box.LayingOut();

    // A spin box press during the layout: Partition one more.
    double spinToLayout = -1;
    double spinToSheets = -1;
    if (box.LayingOut()) {
        const int layoutsBefore = layoutsStarted;
        const TClock::time_point pressed = PostFromAnotherThread(
            form.get(), [&] { QTest::mouseClick(form->UpDown2->UpArrow(), Qt::LeftButton); },
            std::chrono::milliseconds(170));
        const int paintsBefore = paints.sheetPaints;
        if (RunUntil([&] { return layoutsStarted > layoutsBefore; }, std::chrono::seconds(30))) {
            spinToLayout = Seconds(pressed, layoutStartedAt);
        }
        if (RunUntil([&] { return box.GetImageCount() > 0 && paints.sheetPaints > paintsBefore; },
                     std::chrono::seconds(30))) {
            spinToSheets = Seconds(pressed, paints.lastSheetPaint);
        }
    }
    const TClock::time_point steppedStart = layoutStartedAt;
    RunUntil([&] { return !box.LayingOut(); }, std::chrono::minutes(30));
    const double steppedLayout = Seconds(steppedStart, layoutEndedAt);
    const int steppedPages = box.GetPageCount();

    // The same layout at once, as a host that drives the box itself has it.
    box.SetLayoutInSteps(false);
    const TClock::time_point atOnceStart = TClock::now();
    box.Paginate();
    const double atOnceLayout = Seconds(atOnceStart, TClock::now());
    const int atOncePages = box.GetPageCount();

    std::error_code sizeError;
    std::printf("window with %s (%lld bytes):\n", file.c_str(),
                static_cast<long long>(std::filesystem::file_size(file, sizeError)));
    std::printf("  start to first sheets painted   %8.3f s   (goal 0.200 s; layout %s)\n", firstSheets,
                layingOutAtFirstSheets ? "still running" : "already done");
    std::printf("    of which: application and window %.3f s, the rest of reading FILE and the first layout step "
                "%.3f s\n",
                Seconds(programStart, windowMade), Seconds(windowMade, fileShown));
    std::printf("  End to the grid changed         %8.3f s   (goal 0.100 s; layout %s)\n", endToGrid,
                layingOutAfterEnd ? "still running" : "done");
    std::printf("  spin press to new layout        %8.3f s   (goal 0.100 s)\n", spinToLayout);
    std::printf("  spin press to its first sheets  %8.3f s\n", spinToSheets);
    std::printf("  layout in steps, whole text     %8.3f s   %d pages\n", steppedLayout, steppedPages);
    std::printf("  layout at once, whole text      %8.3f s   %d pages   steps / at once %.2f\n", atOnceLayout,
                atOncePages, steppedLayout / atOnceLayout);
    std::printf("  peak resident memory            %8.1f MiB\n", bench::PeakResidentKb() / 1024.0);
    return steppedPages == atOncePages ? 0 : 1;
}
