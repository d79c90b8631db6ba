/*
 * Lays out labels, combo boxes, a check box and a progress bar in one row and links them to the
 * program through stored handlers. State comes in through the Show methods, which write the
 * widgets; the user's choices go out through the handlers, and an unset handler is skipped.
 * filling_ keeps the strip's own refills from being reported as choices. paperOffered_ remembers
 * whether the last ShowPaper brought sizes, so that ShowPaper and SetChoicesEnabled can be called
 * in either order and agree on whether the paper boxes are on.
 */
#include "demo/StatusStrip.h"

#include <QHBoxLayout>
#include <QSignalBlocker>

// The handler runs before the base class opens the list, so items it refills are the ones the user
// sees.
void TFreshComboBox::showPopup()
{
    if (onPopup_) {
        onPopup_();
    }
    QComboBox::showPopup();
}

// Each widget has two owners, the strip as its Qt parent and a unique_ptr. This works because the
// members are destroyed before the QFrame base: a deleted child takes itself off its parent, which
// then has nothing left to delete twice.
TStatusStrip::TStatusStrip(QWidget* parent)
    : QFrame(parent),
      sheets_(std::make_unique<QLabel>(this)),
      zoomAndEncoding_(std::make_unique<QLabel>(this)),
      printerChoice_(std::make_unique<TFreshComboBox>(this)),
      paperChoice_(std::make_unique<QComboBox>(this)),
      orientationChoice_(std::make_unique<QComboBox>(this)),
      formFeedChoice_(std::make_unique<QCheckBox>(QString::fromUtf8("改ページ文字"), this)),
      progress_(std::make_unique<QProgressBar>(this)),
      cancel_(std::make_unique<QPushButton>(QString::fromUtf8("中止"), this))
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    auto* const row = new QHBoxLayout(this);
    row->setContentsMargins(3, 1, 3, 1);
    row->setSpacing(6);
    sheets_->setMinimumWidth(110);
    printerChoice_->setToolTip(QString::fromUtf8("プリンタ"));
    printerChoice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    printerChoice_->setMinimumContentsLength(12);
    paperChoice_->setToolTip(QString::fromUtf8("用紙"));
    orientationChoice_->setToolTip(QString::fromUtf8("用紙の向き"));
    orientationChoice_->addItems({QString::fromUtf8("縦"), QString::fromUtf8("横")});
    formFeedChoice_->setToolTip(QString::fromUtf8("改ページ文字 (^L) でページを終える"));
    progress_->setMaximumWidth(140);
    progress_->setTextVisible(true);
    cancel_->setToolTip(QString::fromUtf8("Esc"));
    zoomAndEncoding_->setToolTip(QString::fromUtf8("表示倍率と文字コード"));
    row->addWidget(sheets_.get());
    row->addWidget(zoomAndEncoding_.get());
    row->addWidget(printerChoice_.get(), 1);
    row->addWidget(paperChoice_.get());
    row->addWidget(orientationChoice_.get());
    row->addWidget(formFeedChoice_.get());
    row->addWidget(progress_.get());
    row->addWidget(cancel_.get());
    ShowIdle();

    // Qt emits activated for a pick by the user even when the item was already selected, so the
    // handler may get the index in use.
    connect(printerChoice_.get(), &QComboBox::activated, this, [this](int index) {
        if (!filling_ && onPrinterChosen_) {
            onPrinterChosen_(index);
        }
    });
    // Both boxes lead to one method, because the handler takes size and orientation as one
    // setting.
    connect(paperChoice_.get(), &QComboBox::activated, this, [this] { RaisePaperChosen(); });
    connect(orientationChoice_.get(), &QComboBox::activated, this, [this] { RaisePaperChosen(); });
    connect(formFeedChoice_.get(), &QCheckBox::clicked, this, [this](bool on) {
        if (onFormFeedChosen_) {
            onFormFeedChosen_(on);
        }
    });
    connect(cancel_.get(), &QPushButton::clicked, this, [this] {
        if (onCancel_) {
            onCancel_();
        }
    });
}

TStatusStrip::~TStatusStrip() = default;

QString TStatusStrip::SheetsText(int firstShown, int lastShown, int sheetCount, bool moreComing)
{
    // While the text is laid out the count is of the sheets so far, and says so.
    const QString count =
        QString::number(sheetCount) + (moreComing ? QString::fromUtf8("+（レイアウト中）") : QString());
    // Nothing is in view: with more coming, a count of 0 reads "シート 0 / 0+（レイアウト中）".
    if (sheetCount <= 0 || firstShown <= 0) {
        return QString::fromUtf8("シート 0 / %1").arg(moreComing ? count : QString::fromUtf8("0"));
    }
    // One sheet in view needs no range: 3, 3 of 25 gives "シート 3 / 25", while 3, 10 of 25 gives
    // "シート 3–10 / 25".
    if (lastShown <= firstShown) {
        return QString::fromUtf8("シート %1 / %2").arg(firstShown).arg(count);
    }
    return QString::fromUtf8("シート %1–%2 / %3").arg(firstShown).arg(lastShown).arg(count);
}

void TStatusStrip::ShowSheets(int firstShown, int lastShown, int sheetCount, bool moreComing)
{
    sheets_->setText(SheetsText(firstShown, lastShown, sheetCount, moreComing));
}

void TStatusStrip::ShowZoomAndEncoding(int ratioPercent, const QString& encoding)
{
    const QString zoom = QString::fromUtf8("%1%").arg(ratioPercent);
    zoomAndEncoding_->setText(encoding.isEmpty() ? zoom : zoom + QString::fromUtf8("  ") + encoding);
}

void TStatusStrip::ShowPrinters(const QStringList& printers, int inUse)
{
    filling_ = true;
    printerChoice_->clear();
    printerChoice_->addItems(printers);
    printerChoice_->setCurrentIndex(inUse);
    // The box is sized for about 12 characters, so the tooltip carries the full printer name.
    printerChoice_->setToolTip(printerChoice_->currentText());
    filling_ = false;
}

void TStatusStrip::ShowPaper(const std::vector<TPaperOffer>& sizes, const TPaperSetting& inUse,
                             const QString& fixedPaper)
{
    filling_ = true;
    paperChoice_->clear();
    if (sizes.empty()) {
        paperChoice_->addItem(fixedPaper);
    } else {
        for (const TPaperOffer& offer : sizes) {
            // The size travels as item data beside the label; RaisePaperChosen and the search
            // below use it and never parse the label.
            paperChoice_->addItem(offer.label, QString::fromStdString(offer.size));
        }
        // findData gives -1 for a size that is not in the list; the first entry is then selected
        // instead of leaving the box blank.
        paperChoice_->setCurrentIndex(std::max(0, paperChoice_->findData(QString::fromStdString(inUse.size))));
    }
    orientationChoice_->setCurrentIndex(inUse.orientation == TPaperOrientation::Landscape ? 1 : 0);
    paperOffered_ = !sizes.empty();
    // The printer box's enabled state shows whether choices are on at all, so new paper sizes
    // arriving while they are off do not switch these boxes on.
    paperChoice_->setEnabled(paperOffered_ && printerChoice_->isEnabled());
    orientationChoice_->setEnabled(paperOffered_ && printerChoice_->isEnabled());
    filling_ = false;
}

void TStatusStrip::RaisePaperChosen()
{
    if (filling_ || !onPaperChosen_ || !paperChoice_->isEnabled()) {
        return;
    }
    // Index 1 is landscape because the constructor adds 縦 first and 横 second; ShowPaper relies on
    // the same order.
    onPaperChosen_(TPaperSetting{paperChoice_->currentData().toString().toStdString(),
                                 orientationChoice_->currentIndex() == 1 ? TPaperOrientation::Landscape
                                                                         : TPaperOrientation::Portrait});
}

void TStatusStrip::ShowFormFeed(bool on)
{
    // setChecked emits toggled on a change; the blocker keeps that from whoever connected to the
    // box through FormFeedChoice().
    const QSignalBlocker quiet(formFeedChoice_.get());
    formFeedChoice_->setChecked(on);
}

void TStatusStrip::ShowProgress(const QString& what, int done, int total, bool cancellable)
{
    // The maximum goes first because Qt ignores a value outside the current range: after a bar of
    // 10, a value of 30 of 50 would be lost. A total of 0 makes the range 0 to 0, which Qt draws
    // as a busy bar.
    progress_->setMaximum(std::max(0, total));
    progress_->setValue(total > 0 ? std::min(done, total) : 0);
    progress_->setFormat(total > 0 ? what + QString::fromUtf8(" %v / %m") : what + QString::fromUtf8(" %1").arg(done));
    progress_->show();
    cancel_->setVisible(cancellable);
}

void TStatusStrip::ShowIdle()
{
    progress_->hide();
    cancel_->hide();
}

void TStatusStrip::SetChoicesEnabled(bool enabled)
{
    printerChoice_->setEnabled(enabled);
    formFeedChoice_->setEnabled(enabled);
    // A printer without a choice of paper keeps its paper fields off.
    paperChoice_->setEnabled(enabled && paperOffered_);
    orientationChoice_->setEnabled(enabled && paperOffered_);
}
