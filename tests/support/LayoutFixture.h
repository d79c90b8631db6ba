// The layout tests' fixture: a scripted printer selected for the life of a test, and a
// recording surface prepared as pagination prepares it (printer resolution, the box's font).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Metafile.h"
#include "platform/PrinterSelection.h"
#include "platform/TextDevice.h"
#include "preview/PrevBox.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"

using Probe = TPreviewBoxProbe;

// A box over a scripted 600 dpi printer and a surface recording against it. With the default
// 12-point font and the fixed-pitch device: row height 100, "漢" 100 wide, a single byte 50.
class LayoutTest : public ScriptedPrinterTest {
protected:
    void SetUp() override { Build(nullptr); }
    void TearDown() override
    {
        canvas_.reset();
        box_.reset();
        ScriptedPrinterTest::TearDown();
    }

    // Replaces the printer's text device (and the box and surface with it).
    void Build(std::unique_ptr<TTextDevice> textDevice)
    {
        canvas_.reset();
        box_.reset();
        InstallPrinter({}, std::move(textDevice));
        box_ = std::make_unique<TPreviewBox>(nullptr);
        NewSurface();
    }

    // A fresh recording, so that the texts drawn by one layout can be read alone.
    void NewSurface()
    {
        canvas_.reset();
        picture_ = std::make_unique<TMetafile>();
        canvas_ = std::make_unique<TMetafileCanvas>(*picture_, Printer());
        Probe::PrepareSurfaceFont(*box_, *canvas_);
    }

    std::pair<int, int> Page(std::string_view text, TRect rect, int firstRow = 1, bool measureOnly = true)
    {
        text_ = std::string(text);
        return box_->LayoutPage(*canvas_, text_.c_str(), rect, firstRow, measureOnly);
    }

    // Texts drawn so far on the surface, in order, with their positions.
    std::vector<TRecordedText> Drawn() const { return RecordedTexts(*picture_); }
    std::vector<std::string> DrawnTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& drawn : Drawn()) {
            texts.push_back(drawn.Text);
        }
        return texts;
    }

    // A column `bytes` half-width characters wide and `rows` rows high, from (0, 0).
    static TRect Column(int bytes, int rows) { return TRect{0, 0, bytes * 50 - 1, rows * 100 - 1}; }

    TPreviewBox& Box() { return *box_; }
    TCanvas& Surface() { return *canvas_; }

private:
    std::unique_ptr<TPreviewBox> box_;
    std::unique_ptr<TMetafile> picture_;
    std::unique_ptr<TMetafileCanvas> canvas_;
    std::string text_;
};
