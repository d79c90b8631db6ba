// The printers that write each job as a PDF file and then hand the finished file on: the
// built-in PDF printer (to a folder) and the CUPS printer (to the spooler). The job's life
// (file, pages, finishing, discarding) is here once; each printer says where its job's file
// starts, how its pages are laid out and where the finished file goes.
#pragma once

#include <QPageLayout>
#include <QPoint>
#include <QString>

#include <memory>
#include <string>

#include "platform/Printer.h"
#include "platform/print/PdfJob.h"
#include "platform/qt/QtTextDevice.h"

class TQtPdfPrinter : public TPrinter {
public:
    TQtPdfPrinter();

    const TTextDevice& TextDevice() const final { return *textDevice_; }
    void BeginDoc() final;
    TCanvas& Canvas() final;
    void NewPage() final;
    void EndDoc() final;
    void Abort() final { job_.Discard(); }
    bool Printing() const final { return job_.Active(); }

protected:
    struct TJobSetup {
        // A QTemporaryFile template for the job's file (its XXXXXX replaced).
        QString fileTemplate;
        QPageLayout layout;
        // Where the canvas origin lies from the corner of the layout's margins, in pixels.
        QPoint canvasOriginPixels;
        int pixelsPerInch = 600;
    };
    // The printer as the object of a sentence in messages: `printer "q"`, `the PDF file printer (…)`.
    virtual std::string Described() const = 0;
    // Called by BeginDoc with the job's name; throws EPrinterError when no job can start.
    virtual TJobSetup PrepareJob(const std::string& jobName) = 0;
    // Hands on the complete file at `path`, written with `layout`. The file is removed after
    // this returns or throws.
    virtual void Deliver(const QString& path, const QPageLayout& layout) = 0;

    const std::string& JobNameOfCurrentJob() const { return jobName_; }

private:
    void RequirePrinting(const std::string& action) const;

    std::unique_ptr<TQtTextDevice> textDevice_;
    TQtPdfJob job_;
    std::string jobName_;
};
