// The strip below the sheet grid: which sheets are shown of how many, the printer and the
// paper in use (each a choice), and the progress of long work with a way to cancel it.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Printer.h"

// A combo box that says when its list is about to open, so that the list can be made anew.
class TFreshComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void SetOnPopup(std::function<void()> handler) { onPopup_ = std::move(handler); }
    void showPopup() override;

private:
    std::function<void()> onPopup_;
};

class TStatusStrip : public QFrame {
public:
    static constexpr int kHeight = 24;

    explicit TStatusStrip(QWidget* parent);
    ~TStatusStrip() override;

    // "シート 3–10 / 25": the first and last sheet shown and the sheets there are.
    // With `moreComing`, the text is still being laid out and more sheets follow.
    static QString SheetsText(int firstShown, int lastShown, int sheetCount, bool moreComing = false);
    void ShowSheets(int firstShown, int lastShown, int sheetCount, bool moreComing = false);

    // "20%  UTF-8": the zoom in percent and the encoding the text was read in (none for a
    // text that was not read from a file).
    void ShowZoomAndEncoding(int ratioPercent, const QString& encoding);

    // The printers to choose from, the one in use selected; no event is raised.
    void ShowPrinters(const QStringList& printers, int inUse);
    // A paper size as offered: the printer's name for it, and the text shown ("A4 (210 × 297 mm)").
    struct TPaperOffer {
        std::string size;
        QString label;
    };
    // The paper sizes the printer offers with the one in use, or, when it offers no choice,
    // `fixedPaper` (its size in millimetres) alone.
    void ShowPaper(const std::vector<TPaperOffer>& sizes, const TPaperSetting& inUse, const QString& fixedPaper);

    // Whether a form feed ends the page; no event is raised.
    void ShowFormFeed(bool on);

    // Progress of long work, `done` of `total` (total 0: no measure yet); Cancel offered when
    // `cancellable`. Idle hides both.
    void ShowProgress(const QString& what, int done, int total, bool cancellable);
    void ShowIdle();

    void SetOnPrinterChosen(std::function<void(int index)> handler) { onPrinterChosen_ = std::move(handler); }
    void SetOnPaperChosen(std::function<void(const TPaperSetting&)> handler) { onPaperChosen_ = std::move(handler); }
    void SetOnCancel(std::function<void()> handler) { onCancel_ = std::move(handler); }
    void SetOnFormFeedChosen(std::function<void(bool on)> handler) { onFormFeedChosen_ = std::move(handler); }
    // Raised before the printer list opens: queues may have come or gone since it was filled.
    void SetOnPrintersWanted(std::function<void()> handler) { printerChoice_->SetOnPopup(std::move(handler)); }
    // The choices are turned off while work runs, so that nothing changes the box meanwhile.
    void SetChoicesEnabled(bool enabled);

    QLabel* Sheets() const { return sheets_.get(); }
    QLabel* ZoomAndEncoding() const { return zoomAndEncoding_.get(); }
    TFreshComboBox* PrinterChoice() const { return printerChoice_.get(); }
    QComboBox* PaperChoice() const { return paperChoice_.get(); }
    QComboBox* OrientationChoice() const { return orientationChoice_.get(); }
    QCheckBox* FormFeedChoice() const { return formFeedChoice_.get(); }
    QProgressBar* Progress() const { return progress_.get(); }
    QPushButton* CancelButton() const { return cancel_.get(); }

private:
    void RaisePaperChosen();

    std::unique_ptr<QLabel> sheets_;
    std::unique_ptr<QLabel> zoomAndEncoding_;
    std::unique_ptr<TFreshComboBox> printerChoice_;
    std::unique_ptr<QComboBox> paperChoice_;
    std::unique_ptr<QComboBox> orientationChoice_;
    std::unique_ptr<QCheckBox> formFeedChoice_;
    std::unique_ptr<QProgressBar> progress_;
    std::unique_ptr<QPushButton> cancel_;
    // Set while the strip fills its own choices: those changes are not the person's.
    bool filling_ = false;
    bool paperOffered_ = false;
    std::function<void(int)> onPrinterChosen_;
    std::function<void(const TPaperSetting&)> onPaperChosen_;
    std::function<void()> onCancel_;
    std::function<void(bool)> onFormFeedChosen_;
};
