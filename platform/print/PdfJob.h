// One print job written as PDF into a temporary file, for the printers that hand on a
// finished PDF (to a folder, to the spooler). The file lives as long as the job: discarding
// the job, or finishing it and then discarding it, removes the temporary file. Failures are
// answered with false and a reason (the system's words), so that each printer says in its own
// message which printer failed.
#pragma once

#include <QPageLayout>
#include <QPoint>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <string>

#include "platform/Canvas.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/qt/QtTextDevice.h"

class TQtPdfJob {
public:
    explicit TQtPdfJob(const TQtTextDevice& textDevice) : textDevice_(textDevice) {}
    TQtPdfJob(const TQtPdfJob&) = delete;
    TQtPdfJob& operator=(const TQtPdfJob&) = delete;
    ~TQtPdfJob() { Discard(); }

    // Makes the job's file from a QTemporaryFile template (its XXXXXX replaced). False, with
    // FailureReason(), when the file cannot be made.
    bool CreateFile(const QString& fileTemplate);

    // Starts the first page of the file made by CreateFile, each page of the layout's full size.
    // `canvasOriginPixels` is where the canvas origin lies from the corner of the layout's
    // margins. What cannot be written shows at NewPage or Finish.
    void Start(const QString& title, int pixelsPerInch, const QPageLayout& layout, QPoint canvasOriginPixels);

    // Between Start and Finish or Discard.
    bool Active() const { return document_ != nullptr; }
    // Only while Active().
    TCanvas& Canvas() { return *canvas_; }
    // False, with FailureReason(), when the next page cannot be started or the file written.
    bool NewPage();

    // Ends the last page and closes the file, complete, still at FilePath(). False, with
    // FailureReason(), when the file could not be written; the file is removed.
    bool Finish();
    // The job's file, from CreateFile until Discard.
    QString FilePath() const { return file_ ? file_->fileName() : QString(); }
    // The page layout the file was written with, once finished.
    const QPageLayout& FinishedLayout() const { return layout_; }
    const std::string& FailureReason() const { return failureReason_; }

    // Drops what is being written and removes the file.
    void Discard();

private:
    void BeginPage();
    bool Fail();

    const TQtTextDevice& textDevice_;
    std::unique_ptr<QTemporaryFile> file_;
    std::unique_ptr<TPdfDocument> document_;
    std::unique_ptr<TQtPdfCanvas> canvas_;
    QPageLayout layout_;
    double pointsPerPixel_ = 0;
    QPointF canvasOriginPoints_;
    std::string failureReason_;
};
