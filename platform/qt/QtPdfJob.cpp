/*
 * Writes a PDF into a temporary file through Qt's PDF writer, with a page canvas to draw on. The
 * order is CreateFile, Start, NewPage between pages, then Finish, or Discard to give up. File,
 * writer, painter and canvas build on one another and are taken down in reverse. After a
 * successful Finish the file is closed but still held.
 */
#include "platform/qt/QtPdfJob.h"

#include <cerrno>
#include <system_error>

namespace {

// Qt marks a failed write of its file but often names no reason ("Unknown error"), while the
// system's reason is still in errno right after the failing call.
std::string WriteFailureReason(const QFileDevice& file, int errorNumber)
{
    const QString qtReason = file.errorString();
    // A fresh QFile supplies Qt's text for an unknown error, so the comparison holds in any
    // language.
    if (file.error() != QFileDevice::NoError && !qtReason.isEmpty() && qtReason != QFile().errorString()) {
        return qtReason.toStdString();
    }
    if (errorNumber != 0) {
        return std::generic_category().message(errorNumber);
    }
    return "the file could not be written";
}

} // namespace

bool TQtPdfJob::CreateFile(const QString& fileTemplate)
{
    Discard();
    auto file = std::make_unique<QTemporaryFile>(fileTemplate);
    if (!file->open()) {
        failureReason_ = file->errorString().toStdString();
        return false;
    }
    file_ = std::move(file);
    return true;
}

bool TQtPdfJob::Start(const QString& title, int pixelsPerInch, const QPageLayout& layout, QPoint canvasOriginPixels)
{
    writer_ = std::make_unique<QPdfWriter>(file_.get());
    writer_->setTitle(title);
    writer_->setResolution(pixelsPerInch);
    writer_->setPageLayout(layout);
    if (!painter_.begin(writer_.get())) {
        Discard();
        return false;
    }
    if (!canvasOriginPixels.isNull()) {
        painter_.translate(canvasOriginPixels);
    }
    canvas_ = std::make_unique<TQtPageCanvas>(painter_, textDevice_);
    return true;
}

bool TQtPdfJob::NewPage()
{
    // Successful calls do not clear errno, so an older value could pass for this write's reason.
    errno = 0;
    if (writer_->newPage() && file_->error() == QFileDevice::NoError) {
        return true;
    }
    failureReason_ = WriteFailureReason(*file_, errno);
    return false;
}

bool TQtPdfJob::Finish()
{
    canvas_.reset();
    errno = 0;
    // Ending the painter writes the rest of the document, so it can fail as well. errno is saved
    // at once, before later calls change it.
    const bool ended = painter_.end();
    int errorNumber = errno;
    // Must be read before the writer is destroyed.
    finishedLayout_ = writer_->pageLayout();
    writer_.reset();
    bool written = ended && file_->error() == QFileDevice::NoError;
    // Bytes still in the buffer may meet a full disk only at the flush.
    if (written) {
        errno = 0;
        written = file_->flush();
        errorNumber = errno;
    }
    if (!written) {
        // The reason is taken from the file before Discard destroys it.
        failureReason_ = WriteFailureReason(*file_, errorNumber);
        Discard();
        return false;
    }
    file_->close();
    return true;
}

void TQtPdfJob::Discard()
{
    canvas_.reset();
    if (painter_.isActive()) {
        painter_.end();
    }
    writer_.reset();
    file_.reset();
}
