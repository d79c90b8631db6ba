// The window's tools beyond its designed controls: the status strip with the printer and
// paper choice, the print dialog, navigation and zoom shortcuts, dropped files, and the
// progress of long work with its cancel.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QMessageBox>
#include <QMimeData>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "demo/Frame.h"
#include "demo/WindowMetrics.h"
#include "platform/PrinterSelection.h"
#include "platform/print/EmbeddedPdfPrinter.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"

namespace {

using namespace window_metrics;

// The smallest client area keeps the whole tool panel, a strip of the grid and the status strip.
constexpr int kSmallestPreviewHeight = 40;
// A mouse wheel's notch, in Qt's eighths of a degree.
constexpr int kWheelNotch = 120;

// A printer that offers no choice of paper is described by the size of its paper.
QString PaperSizeText(TPrinter& printer)
{
    try {
        const int dpiX = printer.GetDeviceCaps(LOGPIXELSX);
        const int dpiY = printer.GetDeviceCaps(LOGPIXELSY);
        if (dpiX <= 0 || dpiY <= 0) {
            return QString();
        }
        const auto millimetres = [](int pixels, int dpi) { return static_cast<int>(std::lround(pixels * 25.4 / dpi)); };
        return QString::fromUtf8("%1 × %2 mm")
            .arg(millimetres(printer.GetDeviceCaps(PHYSICALWIDTH), dpiX))
            .arg(millimetres(printer.GetDeviceCaps(PHYSICALHEIGHT), dpiY));
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// Where the print dialog proposes to write a PDF of the text at `textPath`: the built-in
// printer's folder, the text's name without its extension, and a name no file has yet.
std::string ProposedPdfFilePath(const std::string& textPath)
{
    const QDir folder(QFile::decodeName(DefaultPdfOutputFolder().c_str()));
    const QString textName = QFileInfo(QFile::decodeName(textPath.c_str())).fileName();
    const std::string stem =
        textName.isEmpty() ? std::string("print") : PdfFileStem(QFile::encodeName(textName).toStdString());
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string name = attempt == 1 ? stem + ".pdf" : stem + " (" + std::to_string(attempt) + ").pdf";
        const QString path = folder.filePath(QFile::decodeName(name.c_str()));
        if (!QFileInfo::exists(path)) {
            return QFile::encodeName(path).toStdString();
        }
    }
    return {};
}

} // namespace

void TForm1::CreateStatusStrip()
{
    StatusStrip1 = std::make_unique<TStatusStrip>(this);
    StatusStrip1->setGeometry(0, height() - TStatusStrip::kHeight, width(), TStatusStrip::kHeight);
    StatusStrip1->SetOnPrinterChosen([this](int index) { ChoosePrinter(index); });
    StatusStrip1->SetOnPaperChosen([this](const TPaperSetting& paper) { ChoosePaper(paper); });
    StatusStrip1->SetOnCancel([this] { CancelWork(); });
    StatusStrip1->SetOnFormFeedChosen([this](bool on) { ChooseFormFeed(on); });
    StatusStrip1->SetOnPrintersWanted([this] { RefreshPrinterChoice(); });
    printerCatalogue_ = AvailablePrinters;
    printChoice_ = ChoosePrintWithDialog;
    setMinimumSize(kDesignedClientWidth, kToolPanelHeight + kSmallestPreviewHeight + TStatusStrip::kHeight);
    setAcceptDrops(true);
    PreviewBox1->SetOnProgress([this](TObject*, TProgressStage stage, int done, int total) {
        return PreviewBox1Progress(stage, done, total);
    });
    PreviewBox1->SetOnLayoutFailed([this](TObject*, const std::exception_ptr& failure) {
        Guarded([&failure] { std::rethrow_exception(failure); });
        UpdateCaption();
    });
    // Ctrl+wheel over the box or any sheet image in it zooms, before the scroll area scrolls
    // with it; sheet images come and go, so the filter watches the application's events.
    QCoreApplication::instance()->installEventFilter(this);
    RefreshPrinterChoice();
    UpdateStatusStrip();
}

void TForm1::InstallShortcuts()
{
    const auto bind = [this](const QKeySequence& keys, auto action) {
        auto* const shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            // Input waits while long work runs, but for the key that stops it.
            if (!busy_) {
                action();
            }
        });
    };
    bind(QKeySequence(Qt::Key_PageDown), [this] { MoveBySheets(PreviewBox1->GetRow() * PreviewBox1->GetColumn()); });
    bind(QKeySequence(Qt::Key_PageUp), [this] { MoveBySheets(-PreviewBox1->GetRow() * PreviewBox1->GetColumn()); });
    bind(QKeySequence(Qt::Key_Right), [this] { MoveBySheets(1); });
    bind(QKeySequence(Qt::Key_Left), [this] { MoveBySheets(-1); });
    bind(QKeySequence(Qt::Key_Home), [this] { ShowFirstSheet(); });
    bind(QKeySequence(Qt::Key_End), [this] { ShowLastSheet(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { ZoomBy(1); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { ZoomBy(1); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { ZoomBy(-1); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Button2Click(Button2.get()); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintWithChoices(); });
    bind(QKeySequence(Qt::Key_F1), [this] { ShowKeys(); });
    // Closing is taken also while work runs: closeEvent stops a print first.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* const closing = new QShortcut(keys, this);
        closing->setContext(Qt::WindowShortcut);
        connect(closing, &QShortcut::activated, this, [this] { close(); });
    }
    auto* const cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WindowShortcut);
    connect(cancel, &QShortcut::activated, this, [this] { CancelWork(); });
}

void TForm1::FinishHandler()
{
    EndWork();
    UpdateStatusStrip();
    ShowBoxValuesInFields();
}

void TForm1::ShowBoxValuesInFields()
{
    const TPreviewBox& box = *PreviewBox1;
    const std::pair<TUpDown*, int> fields[] = {
        {UpDown1.get(), box.GetLineNumber()},   {UpDown2.get(), box.GetPartition()},
        {UpDown3.get(), box.GetPITopMargin()},  {UpDown4.get(), box.GetPIBottomMargin()},
        {UpDown5.get(), box.GetPILeftMargin()}, {UpDown6.get(), box.GetPIRightMargin()}};
    for (const auto& [upDown, value] : fields) {
        // A field whose position is the box's value keeps its text: it may be a number being typed.
        if (upDown->Position() != value) {
            upDown->SetPosition(value);
        }
    }
}

void TForm1::UpdateStatusStrip()
{
    const TPreviewBox& box = *PreviewBox1;
    const int sheetCount = box.GetPageCount() > 0 ? box.GetPaperCount() : 0;
    const int firstShown = sheetCount > 0 ? (box.GetStartPage() - 1) / box.GetPartition() + 1 : 0;
    const int lastShown = std::min(sheetCount, firstShown + box.GetImageCount() - 1);
    StatusStrip1->ShowSheets(firstShown, lastShown, sheetCount, box.LayingOut());
    StatusStrip1->ShowZoomAndEncoding(box.GetRatio(), shownEncoding_);
    StatusStrip1->ShowFormFeed(box.GetFormFeed());
}

void TForm1::ChooseFormFeed(bool on)
{
    Guarded([this, on] {
        PreviewBox1->SetFormFeed(on);
        UpdateCaption();
    });
}

void TForm1::ShowKeys()
{
    ShowNotice(QString::fromUtf8("キー操作\n"
                                 "PgDn, PgUp: 次・前のシートの一覧\n"
                                 "→, ←: 1 シート進む・戻る\n"
                                 "Home, End: 最初・最後のシート\n"
                                 "Ctrl+プラス, Ctrl+マイナス, Ctrl+ホイール: 拡大・縮小 (10〜100%)\n"
                                 "Ctrl+O: ファイルを開く\n"
                                 "Ctrl+P: 選んで印刷\n"
                                 "Esc: 印刷を中止\n"
                                 "Ctrl+W, Ctrl+Q: 閉じる\n"
                                 "F1: このキー一覧"));
}

void TForm1::RefreshPrinterChoice()
{
    printerEntries_ = printerCatalogue_ ? printerCatalogue_() : std::vector<TPrinterEntry>();
    TPrinter& printer = Printer();
    const int inUse = EntryOfPrinterInUse(printerEntries_, printer);
    QStringList labels;
    for (const TPrinterEntry& entry : printerEntries_) {
        labels << entry.label;
    }
    StatusStrip1->ShowPrinters(labels, inUse);
    const std::vector<std::string> sizes = printer.PaperSizes();
    std::vector<TStatusStrip::TPaperOffer> offers;
    for (const std::string& size : sizes) {
        const std::optional<TPrinter::TPaperMillimetres> millimetres = printer.PaperSizeMillimetres(size);
        offers.push_back({size, millimetres ? QString::fromUtf8("%1 (%2 × %3 mm)")
                                                  .arg(QString::fromStdString(size))
                                                  .arg(millimetres->width)
                                                  .arg(millimetres->height)
                                            : QString::fromStdString(size)});
    }
    StatusStrip1->ShowPaper(offers, printer.Paper(), sizes.empty() ? PaperSizeText(printer) : QString());
}

void TForm1::LayOutForPrinter()
{
    TPreviewBox& box = *PreviewBox1;
    // The report tells the printer's figures: it is made again for the new printer.
    if (ShowingPaperInfo()) {
        box.ShowPaperInfo();
        return;
    }
    const int firstShownSheet = (box.GetStartPage() - 1) / box.GetPartition();
    box.Paginate();
    box.SetStartPage(std::min(box.GetPageCount(), firstShownSheet * box.GetPartition() + 1));
    UpdateCaption();
}

void TForm1::ChoosePrinter(int index)
{
    Guarded([this, index] { SelectPrinterEntry(index); });
}

void TForm1::SelectPrinterEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(printerEntries_.size()) || !printerEntries_[index].make) {
        return;
    }
    // The paper stays as it was when the newly chosen printer offers it too.
    const TPaperSetting paper = Printer().Paper();
    std::unique_ptr<TPrinter> chosen = printerEntries_[index].make();
    const std::vector<std::string> sizes = chosen->PaperSizes();
    if (std::find(sizes.begin(), sizes.end(), paper.size) != sizes.end()) {
        chosen->SetPaper(paper);
    }
    std::optional<std::string> optionsRefused;
    if (!queueOptions_.empty() && chosen->TakesJobOptions()) {
        try {
            chosen->SetJobOptions(queueOptions_);
        } catch (const EPrinterError& refusal) {
            optionsRefused = refusal.what();
        }
    }
    SetPrinter(std::move(chosen));
    RefreshPrinterChoice();
    LayOutForPrinter();
    if (optionsRefused) {
        ShowNotice(QString::fromUtf8("印刷キューのオプションはこのプリンタでは使えないため、付けずに印刷します。\n%1")
                       .arg(QString::fromStdString(*optionsRefused)));
    }
}

void TForm1::SetQueueOptions(std::vector<TJobOption> options)
{
    queueOptions_ = std::move(options);
    Printer().SetJobOptions(queueOptions_);
}

void TForm1::ChoosePaper(const TPaperSetting& paper)
{
    Guarded([this, paper] {
        if (paper == Printer().Paper()) {
            return;
        }
        try {
            Printer().SetPaper(paper);
        } catch (...) {
            RefreshPrinterChoice();
            throw;
        }
        RefreshPrinterChoice();
        LayOutForPrinter();
    });
}

void TForm1::MoveBySheets(int sheets)
{
    Guarded([this, sheets] {
        TPreviewBox& box = *PreviewBox1;
        if (box.GetPageCount() == 0) {
            return;
        }
        const int firstShownSheet = (box.GetStartPage() - 1) / box.GetPartition() + 1;
        const int wanted = std::clamp(firstShownSheet + sheets, 1, box.GetPaperCount());
        box.SetStartPage((wanted - 1) * box.GetPartition() + 1);
    });
}

void TForm1::ShowFirstSheet()
{
    Guarded([this] { PreviewBox1->SetStartPage(1); });
}

void TForm1::ShowLastSheet()
{
    Guarded([this] {
        TPreviewBox& box = *PreviewBox1;
        if (box.GetPageCount() > 0) {
            box.SetStartPage((box.GetPaperCount() - 1) * box.GetPartition() + 1);
        }
    });
}

void TForm1::ZoomBy(int steps)
{
    Guarded([this, steps] {
        const int ratio = PreviewBox1->GetRatio() + steps * kRatioStepPercent;
        PreviewBox1->SetRatio(std::clamp(ratio, kRatioPercentRange.lowest, kRatioPercentRange.highest));
    });
}

void TForm1::OpenDroppedFile(const std::string& path)
{
    // As a file chosen in the open dialog, its encoding found from its bytes.
    Guarded([this, &path] {
        OpenDialog1->SetFileName(path);
        OpenFile(path, TTextEncoding::Auto);
    });
}

void TForm1::PrintWithChoices()
{
    Guarded([this] {
        TPreviewBox& box = *PreviewBox1;
        // The dialog offers the sheets there are: the layout is finished first.
        cancelRequested_ = false;
        if (!box.FinishLayout() || box.GetPageCount() == 0 || !printChoice_) {
            return;
        }
        RefreshPrinterChoice();
        QStringList labels;
        for (const TPrinterEntry& entry : printerEntries_) {
            labels << entry.label;
        }
        TPrintRequest start;
        start.printerIndex = StatusStrip1->PrinterChoice()->currentIndex();
        start.lastSheet = std::min(box.GetPaperCount(), printStartLastSheet_.value_or(box.GetPaperCount()));
        start.firstSheet = std::clamp(printStartFirstSheet_, 1, start.lastSheet);
        start.copies = printStartCopies_;
        start.proposedPdfFilePath = ProposedPdfFilePath(shownFilePath_);
        const std::optional<TPrintRequest> request = printChoice_(this, labels, start, box.GetPaperCount());
        if (!request) {
            return;
        }
        printNotice_.clear();
        // Printing into a file: a PDF printer for this job alone, on the paper and at the
        // resolution the text is laid out for, so that the sheets print into it as they are
        // shown; the printer in use stays selected and is not asked.
        std::unique_ptr<TPrinter> filePrinter;
        if (!request->pdfFilePath.empty()) {
            filePrinter =
                MakePdfFilePrinterLike(box.GetPrinterFigures(), Printer().Paper(), request->pdfFilePath, true);
        } else if (request->printerIndex != start.printerIndex) {
            SelectPrinterEntry(request->printerIndex);
        }
        TPrinter& jobPrinter = filePrinter ? *filePrinter : Printer();
        cancelRequested_ = false;
        const int lastSheet = std::min(request->lastSheet, box.GetPaperCount());
        const bool finished =
            box.PrintRange(std::min(request->firstSheet, lastSheet), lastSheet, request->copies, jobPrinter);
        if (finished) {
            ShowPrintNotice(jobPrinter);
        }
    });
}

void TForm1::ShowPrintNotice(const TPrinter& printer)
{
    const TJobDestination destination = printer.LastJobDestination();
    if (!destination.filePath.empty()) {
        printNotice_ = QString::fromUtf8("印刷したシートを PDF ファイル %1 に保存しました")
                           .arg(QFile::decodeName(destination.filePath.c_str()));
    } else if (!destination.requestId.empty()) {
        printNotice_ =
            QString::fromUtf8("印刷ジョブ %1 をプリンタ %2 に送りました")
                .arg(QString::fromStdString(destination.requestId), QString::fromStdString(destination.queue));
    } else {
        printNotice_ =
            QString::fromUtf8("印刷ジョブをプリンタ %1 に送りました").arg(QString::fromStdString(printer.Name()));
    }
    if (destination.heldByStoppedQueue) {
        printNotice_ += QString::fromUtf8("。プリンタ %1 は停止中のため、ジョブは再開されるまで待ちます")
                            .arg(QString::fromStdString(printer.Name()));
    }
    ShowNotice(printNotice_);
}

bool TForm1::PreviewBox1Progress(TProgressStage stage, int done, int total)
{
    // Bytes as a per mille, so that a text of any length fits the bar's range.
    const auto showLayoutProgress = [this, done, total](bool cancellable) {
        const int perMille = total > 0 ? static_cast<int>(static_cast<long long>(done) * 1000 / total) : 0;
        StatusStrip1->ShowProgress(QString::fromUtf8("レイアウト"), perMille, 1000, cancellable);
        StatusStrip1->Progress()->setFormat(QString::fromUtf8("レイアウト %1%").arg(perMille / 10));
    };
    if (stage == TProgressStage::psLayoutStep) {
        // A step between the window's events: the window stays as it is, the strip and the
        // caption count the sheets laid out so far.
        if (done < total) {
            showLayoutProgress(false);
        } else if (!busy_) {
            StatusStrip1->ShowIdle();
        }
        UpdateStatusStrip();
        UpdateCaption();
        return true;
    }
    const bool printing = stage == TProgressStage::psPrint;
    if (!busy_) {
        BeginWork();
    }
    if (printing) {
        StatusStrip1->ShowProgress(QString::fromUtf8("印刷"), done, total, true);
    } else {
        // A print waits for the layout's end: Esc stops the wait and the print with it.
        showLayoutProgress(true);
    }
    // The window is painted and takes input meanwhile, but everything that would change the
    // box is turned off: only the cancel of a print is left.
    QCoreApplication::processEvents();
    return !cancelRequested_;
}

void TForm1::BeginWork()
{
    busy_ = true;
    focusBeforeWork_ = QApplication::focusWidget();
    Panel1->setEnabled(false);
    NativeWidget(*PreviewBox1)->setEnabled(false);
    StatusStrip1->SetChoicesEnabled(false);
}

void TForm1::EndWork()
{
    if (!busy_) {
        return;
    }
    Panel1->setEnabled(true);
    NativeWidget(*PreviewBox1)->setEnabled(true);
    StatusStrip1->SetChoicesEnabled(true);
    StatusStrip1->ShowIdle();
    if (focusBeforeWork_) {
        focusBeforeWork_->setFocus();
    }
    focusBeforeWork_ = nullptr;
    busy_ = false;
    if (closeAfterWork_) {
        closeAfterWork_ = false;
        // After the handler that ran the work has returned, not inside it.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing during a print stops it first; the window closes once the job is discarded.
    if (busy_) {
        closeAfterWork_ = true;
        CancelWork();
        event->ignore();
        return;
    }
    // A layout that runs between the window's events ends with the window.
    PreviewBox1->StopLayout();
    QWidget::closeEvent(event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!busy_ && event->mimeData()->hasUrls() && event->mimeData()->urls().front().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (busy_ || urls.isEmpty() || !urls.front().isLocalFile()) {
        return;
    }
    event->acceptProposedAction();
    OpenDroppedFile(QFile::encodeName(urls.front().toLocalFile()).toStdString());
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* const wheel = static_cast<QWheelEvent*>(event);
        const auto* const widget = qobject_cast<const QWidget*>(watched);
        const QWidget* const box = NativeWidget(*PreviewBox1);
        if ((wheel->modifiers() & Qt::ControlModifier) && widget != nullptr &&
            (widget == box || box->isAncestorOf(widget))) {
            const int notches = wheel->angleDelta().y() / kWheelNotch;
            if (notches != 0 && !busy_) {
                ZoomBy(notches);
            }
            wheel->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
