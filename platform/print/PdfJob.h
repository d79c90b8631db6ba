// One print job written as PDF into a temporary file, for the printers that hand on a
// finished PDF (to a folder, to the spooler). The file lives as long as the job: discarding
// the job, or finishing it and then discarding it, removes the temporary file. Failures are
// answered with false and a reason (the system's words), so that each printer says in its own
// message which printer failed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/print/PrintFonts.h"

// A paper's millimetres in PDF points.
inline constexpr double kPointsPerMillimetre = 72.0 / 25.4;

// The pages of a job, in points, and where its canvas lies on them.
struct TPdfPageSetup {
    double widthPoints = 0;
    double heightPoints = 0;
    // The canvas origin (the printable area's top left corner) from the page's top left corner.
    double originXPoints = 0;
    double originYPoints = 0;
    int pixelsPerInch = 600;
};

class TPdfJob {
public:
    explicit TPdfJob(TPrintFonts& fonts) : fonts_(fonts) {}
    TPdfJob(const TPdfJob&) = delete;
    TPdfJob& operator=(const TPdfJob&) = delete;
    ~TPdfJob() { Discard(); }

    // Makes the job's file from a template whose last "XXXXXX" is replaced (what follows it
    // stays). False, with FailureReason(), when the file cannot be made.
    bool CreateFile(const std::string& fileTemplate);

    // Starts the first page of the file made by CreateFile. What cannot be written shows at
    // NewPage or Finish.
    void Start(const std::string& title, const TPdfPageSetup& setup);

    // Between Start and Finish or Discard.
    bool Active() const { return document_ != nullptr; }
    // Only while Active().
    TCanvas& Canvas() { return *canvas_; }
    // A painter on the job's pages for the faces of another set of fonts than the job's, whose
    // faces `faces` describes; only while Active(), and used no longer.
    std::unique_ptr<TPdfPagePainter> MakePainter(TPdfPagePainter::TFaceSource faces)
    {
        return std::make_unique<TPdfPagePainter>(*document_, std::move(faces));
    }
    // The current page's content, as a page thread wrote it, where the document takes it
    // (TPdfDocument::TakeWrittenPage); only while Active().
    bool TakeWrittenPage(TPdfWrittenPage& page) { return document_->TakeWrittenPage(page); }
    // What each page's content begins with; only while Active().
    const std::string& PageTransform() const { return document_->PageTransform(); }
    // The document's faces as the pages so far leave them; only while Active().
    void FaceStates(std::vector<TPdfFaceState>& states) const { document_->FaceStates(states); }
    // The faces the pages are expected to draw, for their programs to be made meanwhile
    // (TPdfDocument::Foresee); only while Active().
    void Foresee(std::vector<TPdfForeseenFace> faces) { document_->Foresee(std::move(faces)); }
    // Of the faces the job finished last wrote, those written with the program made ahead.
    int FacesForeseen() const { return facesForeseen_; }
    // False, with FailureReason(), when the next page cannot be started or the file written.
    bool NewPage();

    // Ends the last page and closes the file, complete, still at FilePath(). False, with
    // FailureReason(), when the file could not be written; the file is removed.
    bool Finish();
    // The job's file, from CreateFile until Discard.
    const std::string& FilePath() const { return filePath_; }
    const std::string& FailureReason() const { return failureReason_; }

    // Drops what is being written and removes the file.
    void Discard();

private:
    void BeginPage();
    bool Fail();
    void CloseFile();

    TPrintFonts& fonts_;
    int fileDescriptor_ = -1;
    std::string filePath_;
    std::unique_ptr<TPdfDocument> document_;
    std::unique_ptr<TPdfCanvas> canvas_;
    TPdfPageSetup setup_;
    std::string failureReason_;
    int facesForeseen_ = 0;
};
