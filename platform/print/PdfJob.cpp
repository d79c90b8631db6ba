#include "platform/print/PdfJob.h"

#include <QRectF>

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

void TQtPdfJob::Start(const QString& title, int pixelsPerInch, const QPageLayout& layout, QPoint canvasOriginPixels)
{
    layout_ = layout;
    pointsPerPixel_ = 72.0 / pixelsPerInch;
    canvasOriginPoints_ =
        layout.paintRect(QPageLayout::Point).topLeft() + QPointF(canvasOriginPixels) * pointsPerPixel_;
    document_ = std::make_unique<TPdfDocument>(file_->handle(), title.toStdU16String());
    canvas_ = std::make_unique<TQtPdfCanvas>(*document_, textDevice_);
    BeginPage();
}

void TQtPdfJob::BeginPage()
{
    // Qt gives the paper in whole points; its millimetres are the paper's own measure (A4 is
    // 210 × 297 mm, 595.28 × 841.89 points).
    const QRectF page = layout_.fullRect(QPageLayout::Millimeter);
    constexpr double kPointsPerMillimetre = 72.0 / 25.4;
    document_->BeginPage(page.width() * kPointsPerMillimetre, page.height() * kPointsPerMillimetre, pointsPerPixel_,
                         canvasOriginPoints_.x(), canvasOriginPoints_.y());
}

bool TQtPdfJob::Fail()
{
    failureReason_ = document_->FailureReason();
    Discard();
    return false;
}

bool TQtPdfJob::NewPage()
{
    if (!document_->EndPage()) {
        return Fail();
    }
    BeginPage();
    return true;
}

bool TQtPdfJob::Finish()
{
    if (!document_->Finish()) {
        return Fail();
    }
    canvas_.reset();
    document_.reset();
    file_->close();
    if (file_->error() != QFileDevice::NoError) {
        failureReason_ = file_->errorString().toStdString();
        Discard();
        return false;
    }
    return true;
}

void TQtPdfJob::Discard()
{
    canvas_.reset();
    document_.reset();
    file_.reset();
}
