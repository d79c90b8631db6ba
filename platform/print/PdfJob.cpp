/*
 * Takes a print job from a temporary file to a finished PDF. CreateFile has to succeed before
 * Start, which builds the document and canvas over the open descriptor and begins the first page.
 * NewPage ends one page and begins the next; Finish completes and closes the file. When either
 * fails, the reason is kept and the file deleted.
 */
#include "platform/print/PdfJob.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Utf8Text.h"

bool TPdfJob::CreateFile(const std::string& fileTemplate)
{
    Discard();
    const std::size_t placeholder = fileTemplate.rfind("XXXXXX");
    if (placeholder == std::string::npos) {
        failureReason_ = "the file name template \"" + fileTemplate + "\" has no XXXXXX";
        return false;
    }
    std::vector<char> path(fileTemplate.begin(), fileTemplate.end());
    path.push_back('\0');
    // The length after the six X's: "/tmp/jobXXXXXX.pdf" gives 18 - 8 - 6 = 4.
    const int suffixLength = static_cast<int>(fileTemplate.size() - placeholder - 6);
    // Readable and writable by the owner alone while it is written, as a temporary file is.
    const int descriptor = ::mkostemps(path.data(), suffixLength, O_CLOEXEC);
    if (descriptor < 0) {
        failureReason_ = std::strerror(errno);
        return false;
    }
    fileDescriptor_ = descriptor;
    filePath_ = path.data();
    return true;
}

void TPdfJob::Start(const std::string& title, const TPdfPageSetup& setup)
{
    setup_ = setup;
    facesForeseen_ = 0;
    document_ = std::make_unique<TPdfDocument>(fileDescriptor_, Utf8ToUtf16(title));
    canvas_ = std::make_unique<TPdfCanvas>(*document_, fonts_);
    BeginPage();
}

void TPdfJob::BeginPage()
{
    document_->BeginPage(setup_.widthPoints, setup_.heightPoints, 72.0 / setup_.pixelsPerInch, setup_.originXPoints,
                         setup_.originYPoints);
}

bool TPdfJob::Fail()
{
    // Copied first, since Discard destroys the document holding the reason.
    failureReason_ = document_->FailureReason();
    Discard();
    return false;
}

bool TPdfJob::NewPage()
{
    if (!document_->EndPage()) {
        return Fail();
    }
    BeginPage();
    return true;
}

bool TPdfJob::Finish()
{
    if (!document_->Finish()) {
        return Fail();
    }
    facesForeseen_ = document_->FacesForeseen();
    canvas_.reset();
    document_.reset();
    const int descriptor = fileDescriptor_;
    // Cleared before closing, so that Discard after a failed close does not close it again.
    fileDescriptor_ = -1;
    if (::close(descriptor) != 0) {
        failureReason_ = std::strerror(errno);
        Discard();
        return false;
    }
    // filePath_ stays set, so a later Discard or CreateFile still deletes the finished file.
    return true;
}

void TPdfJob::CloseFile()
{
    if (fileDescriptor_ >= 0) {
        ::close(fileDescriptor_);
        fileDescriptor_ = -1;
    }
}

void TPdfJob::Discard()
{
    // The canvas refers to the document, so it goes first.
    canvas_.reset();
    document_.reset();
    CloseFile();
    if (!filePath_.empty()) {
        ::unlink(filePath_.c_str());
        filePath_.clear();
    }
}
