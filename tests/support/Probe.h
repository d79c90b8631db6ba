// Test access to TPreviewBox's fields and private helpers (it names this struct its friend).
#pragma once

#include "preview/PrevBox.h"

// Forwards static calls to the private members of a TPreviewBox that the caller passes in, and
// holds no state of its own. Field accessors hand out references into that box, so a test can both
// read a value and plant one, while the remaining calls run the box's own helpers. Friendship is
// neither inherited nor passed on, so each access has to be written inside this struct, not in a
// test or a derived class. A reference obtained here dies with its box, which LayoutTest::Build
// replaces.
struct TPreviewBoxProbe {
    // The inner parentheses matter: decltype((box.FPrintableWidth)) is an lvalue reference,
    // whereas without them decltype(auto) would deduce the field's declared type and return a
    // copy. Writes through the accessor would then miss the box. The accessors below rely on the
    // same form.
    static decltype(auto) FPrintableWidth(TPreviewBox& box) { return (box.FPrintableWidth); }
    static decltype(auto) FPrintableHeight(TPreviewBox& box) { return (box.FPrintableHeight); }
    static decltype(auto) FPrintableWidthMM(TPreviewBox& box) { return (box.FPrintableWidthMM); }
    static decltype(auto) FPrintableHeightMM(TPreviewBox& box) { return (box.FPrintableHeightMM); }
    static decltype(auto) FPaperWidth(TPreviewBox& box) { return (box.FPaperWidth); }
    static decltype(auto) FPaperHeight(TPreviewBox& box) { return (box.FPaperHeight); }
    static decltype(auto) FPaperWidthMM(TPreviewBox& box) { return (box.FPaperWidthMM); }
    static decltype(auto) FPaperHeightMM(TPreviewBox& box) { return (box.FPaperHeightMM); }
    static decltype(auto) FPrinterDpiX(TPreviewBox& box) { return (box.FPrinterDpiX); }
    static decltype(auto) FPrinterDpiY(TPreviewBox& box) { return (box.FPrinterDpiY); }
    static decltype(auto) FOffsetLeft(TPreviewBox& box) { return (box.FOffsetLeft); }
    static decltype(auto) FOffsetTop(TPreviewBox& box) { return (box.FOffsetTop); }
    static decltype(auto) FOffsetRight(TPreviewBox& box) { return (box.FOffsetRight); }
    static decltype(auto) FOffsetBottom(TPreviewBox& box) { return (box.FOffsetBottom); }
    static decltype(auto) FMinLeftMargin(TPreviewBox& box) { return (box.FMinLeftMargin); }
    static decltype(auto) FMinTopMargin(TPreviewBox& box) { return (box.FMinTopMargin); }
    static decltype(auto) FMinRightMargin(TPreviewBox& box) { return (box.FMinRightMargin); }
    static decltype(auto) FMinBottomMargin(TPreviewBox& box) { return (box.FMinBottomMargin); }
    static decltype(auto) FScale(TPreviewBox& box) { return (box.FScale); }
    static decltype(auto) FScaledPrintableWidthMM(TPreviewBox& box) { return (box.FScaledPrintableWidthMM); }
    static decltype(auto) FScaledPrintableHeightMM(TPreviewBox& box) { return (box.FScaledPrintableHeightMM); }
    static decltype(auto) FScaledPaperWidthMM(TPreviewBox& box) { return (box.FScaledPaperWidthMM); }
    static decltype(auto) FScaledPaperHeightMM(TPreviewBox& box) { return (box.FScaledPaperHeightMM); }
    static decltype(auto) FScreenDpiX(TPreviewBox& box) { return (box.FScreenDpiX); }
    static decltype(auto) FScreenDpiY(TPreviewBox& box) { return (box.FScreenDpiY); }
    // A caller that stores the result with plain auto gets a copy, a snapshot that later changes
    // to the box do not reach; auto& keeps the link to the field.
    static decltype(auto) FText(TPreviewBox& box) { return (box.FText); }
    static decltype(auto) FPageCount(TPreviewBox& box) { return (box.FPageCount); }
    static decltype(auto) FImageCount(TPreviewBox& box) { return (box.FImageCount); }
    static decltype(auto) FColumn(TPreviewBox& box) { return (box.FColumn); }
    static decltype(auto) FRow(TPreviewBox& box) { return (box.FRow); }
    static decltype(auto) FStartPage(TPreviewBox& box) { return (box.FStartPage); }
    static decltype(auto) FRatio(TPreviewBox& box) { return (box.FRatio); }
    static decltype(auto) FFont(TPreviewBox& box) { return (box.FFont); }
    static decltype(auto) FPrintOption(TPreviewBox& box) { return (box.FPrintOption); }
    static decltype(auto) FFileName(TPreviewBox& box) { return (box.FFileName); }
    // An assignment such as Probe::FTabSize(box) = 4 stores straight into the field. No setter of
    // TPreviewBox runs, so whatever a setter would do besides storing does not happen.
    static decltype(auto) FTabSize(TPreviewBox& box) { return (box.FTabSize); }
    static decltype(auto) FCodePage(TPreviewBox& box) { return (box.FCodePage); }
    static decltype(auto) FFormFeed(TPreviewBox& box) { return (box.FFormFeed); }
    static decltype(auto) FDefaultExt(TPreviewBox& box) { return (box.FDefaultExt); }
    static decltype(auto) FLineNumber(TPreviewBox& box) { return (box.FLineNumber); }
    static decltype(auto) FPILeftMargin(TPreviewBox& box) { return (box.FPILeftMargin); }
    static decltype(auto) FPITopMargin(TPreviewBox& box) { return (box.FPITopMargin); }
    static decltype(auto) FPIRightMargin(TPreviewBox& box) { return (box.FPIRightMargin); }
    static decltype(auto) FPIBottomMargin(TPreviewBox& box) { return (box.FPIBottomMargin); }
    static decltype(auto) FPartition(TPreviewBox& box) { return (box.FPartition); }
    static decltype(auto) FPartitionGap(TPreviewBox& box) { return (box.FPartitionGap); }
    static decltype(auto) FPageSize(TPreviewBox& box) { return (box.FPageSize); }
    static decltype(auto) FPageStarts(TPreviewBox& box) { return (box.FPageStarts); }
    static decltype(auto) FPageLines(TPreviewBox& box) { return (box.FPageLines); }
    static decltype(auto) FImages(TPreviewBox& box) { return (box.FImages); }
    // Returning a reference also lets this form serve fields whose type cannot be copied.
    static decltype(auto) FRowStore(TPreviewBox& box) { return (box.FRowStore); }
    // Writing this field leaves FRowStore as it was, and the reverse; a test that plants one has
    // to keep the two consistent itself.
    static decltype(auto) FRowStoreKey(TPreviewBox& box) { return (box.FRowStoreKey); }
    static decltype(auto) FRowThreads(TPreviewBox& box) { return (box.FRowThreads); }
    static decltype(auto) FTimeStamp(TPreviewBox& box) { return (box.FTimeStamp); }
    // Yields the field itself and does not invoke it.
    static decltype(auto) FOnPreview(TPreviewBox& box) { return (box.FOnPreview); }
    static decltype(auto) FOnPreviewed(TPreviewBox& box) { return (box.FOnPreviewed); }
    // The margin helpers take a const box and return an int by value, so they also work on a box
    // that the test may only read, and assigning to their result does not compile.
    static int LeftMarginPixels(const TPreviewBox& box) { return box.LeftMarginPixels(); }
    static int TopMarginPixels(const TPreviewBox& box) { return box.TopMarginPixels(); }
    static int RightMarginPixels(const TPreviewBox& box) { return box.RightMarginPixels(); }
    static int BottomMarginPixels(const TPreviewBox& box) { return box.BottomMarginPixels(); }
    // Needs no box, since the helper is static in TPreviewBox too. The default code page is the
    // probe's own: both arguments are always passed on, so a call without the second one runs with
    // cp932.
    static int TabSizeForFileName(const AnsiString& name, TCodePage codePage = TCodePage::cp932)
    {
        return TPreviewBox::TabSizeForFileName(name, codePage);
    }
    // LayoutTest::NewSurface calls this for each canvas it creates, before any LayoutPage on it,
    // because a font set on the previous canvas does not carry over to a new one.
    static void PrepareSurfaceFont(TPreviewBox& box, TCanvas& canvas) { box.PrepareSurfaceFont(canvas); }
    // Runs the box's own method directly, so a test can trigger this step without a paint or a
    // layout leading up to it.
    static void DoPreview(TPreviewBox& box) { box.DoPreview(); }
    static void DoPreviewed(TPreviewBox& box) { box.DoPreviewed(); }
};
