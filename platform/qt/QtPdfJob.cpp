#include "platform/qt/QtPdfJob.h"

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

bool TQtPdfJob::Finish()
{
    canvas_.reset();
    const bool ended = painter_.end();
    finishedLayout_ = writer_->pageLayout();
    writer_.reset();
    if (!ended || !file_->flush()) {
        failureReason_ = file_->errorString().toStdString();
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
