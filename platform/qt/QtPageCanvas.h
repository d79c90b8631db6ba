// The printed page's surface over a Qt painter: each operation paints at once through the
// same painting as picture playback, and text is measured through the printer's text device,
// whose font cache the painting shares.
#pragma once

#include <QPainter>

#include "platform/Canvas.h"
#include "platform/qt/QtPainting.h"
#include "platform/qt/QtTextDevice.h"

class TQtPageCanvas final : public TCanvas {
public:
    TQtPageCanvas(QPainter& painter, const TQtTextDevice& textDevice) : painter_(painter), textDevice_(textDevice) {}

    void TextOut(int x, int y, std::string_view text) override;
    void FillRect(const TRect& rect) override;
    void Rectangle(int left, int top, int right, int bottom) override;

protected:
    TSize MeasureText(std::string_view text) override { return textDevice_.TextExtent(Font(), text); }
    bool MeasureAdvances(std::string_view text, std::int32_t* advances64) override
    {
        return textDevice_.CharacterAdvances(Font(), text, advances64);
    }
    void DrawPicture(int x, int y, std::shared_ptr<const TMetafile> picture) override;

private:
    QPainter& painter_;
    const TQtTextDevice& textDevice_;
};
