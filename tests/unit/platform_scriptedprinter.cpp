// The scripted printer (call log, injected failures, recorded pages), the selected printer
// and job names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/DeviceCaps.h"
#include "platform/Errors.h"
#include "platform/Printer.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"

namespace {

using Calls = std::vector<std::string>;

TEST(ScriptedPrinter, ReportsItsMetrics)
{
    // Only three values are replaced; the others checked below, such as the top offset of 50, are
    // the defaults of an A4 sheet at 600 pixels per inch.
    TScriptedPrinterMetrics metrics;
    metrics.PixelsPerInchX = 300;
    metrics.PixelsPerInchY = 600;
    metrics.OffsetLeft = 25;
    TScriptedPrinter printer(metrics);
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 300);
    EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSY), 600);
    EXPECT_EQ(printer.GetDeviceCaps(HORZRES), 4860);
    EXPECT_EQ(printer.GetDeviceCaps(VERTRES), 6916);
    EXPECT_EQ(printer.GetDeviceCaps(HORZSIZE), 206);
    EXPECT_EQ(printer.GetDeviceCaps(VERTSIZE), 293);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALWIDTH), 4960);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALHEIGHT), 7016);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALOFFSETX), 25);
    EXPECT_EQ(printer.GetDeviceCaps(PHYSICALOFFSETY), 50);
    // Metrics gives access to the live values, so a change made after construction shows in the
    // next query. An empty DevMode stands for a printer that reports none.
    printer.Metrics().DevMode = std::nullopt;
    EXPECT_FALSE(printer.DevMode().has_value());
    printer.Metrics().DevMode = TDevMode{DM_SCALE, 50};
    ASSERT_TRUE(printer.DevMode().has_value());
    EXPECT_EQ(printer.DevMode()->dmScale, 50);
    // Ten GetDeviceCaps and three DevMode calls, the one inside the dmScale check included. Access
    // through Metrics is not logged.
    EXPECT_EQ(printer.Calls().size(), 13u);
}

TEST(ScriptedPrinter, RecordsAJobPageByPage)
{
    TScriptedPrinter printer;
    printer.SetTitle("readme.txt");
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    printer.Canvas().TextOut(10, 20, "page 1");
    printer.NewPage();
    // Canvas is asked for again after NewPage, because each page is a recording of its own; this
    // text lands on the second page.
    printer.Canvas().TextOut(30, 40, "page 2");
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());

    // SetTitle and Printing were called as well but do not appear in the log, so a test can query
    // the state without disturbing the expected sequence.
    EXPECT_EQ(printer.Calls(), (Calls{"BeginDoc", "Canvas", "NewPage", "Canvas", "EndDoc"}));
    ASSERT_EQ(printer.Pages().size(), 2u);
    const auto first = RecordedTexts(printer.Pages()[0]);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Text, "page 1");
    EXPECT_EQ(RecordedTexts(printer.Pages()[1]).at(0).Text, "page 2");
    EXPECT_EQ(printer.Pages()[0].ReferenceWidth(), 4860);
    EXPECT_EQ(printer.Pages()[0].FrameWidthHundredthsMm(), 20600);
    EXPECT_EQ(printer.JobTitles(), (std::vector<AnsiString>{"readme.txt"}));
    EXPECT_EQ(printer.FinishedJobs(), 1);

    // A second job starts a fresh page list.
    printer.BeginDoc();
    // BeginDoc already opens the first page, so a job that draws nothing still ends with one empty
    // page.
    printer.EndDoc();
    EXPECT_EQ(printer.Pages().size(), 1u);
    EXPECT_TRUE(printer.Pages()[0].Empty());
    EXPECT_EQ(printer.FinishedJobs(), 2);
}

TEST(ScriptedPrinter, CallsOutsideAJobFail)
{
    TScriptedPrinter printer;
    EXPECT_THROW(printer.Canvas(), EPrinterError);
    EXPECT_THROW(printer.NewPage(), EPrinterError);
    EXPECT_THROW(printer.EndDoc(), EPrinterError);
    // Abort is the exception among the job calls: without a running job it does nothing, so
    // clean-up code may call it without checking Printing first.
    EXPECT_NO_THROW(printer.Abort());
    printer.BeginDoc();
    try {
        printer.BeginDoc();
        FAIL() << "a second BeginDoc was accepted";
    } catch (const EPrinterError& error) {
        // The text tells the printer's own refusal from an injected failure, which carries the
        // message given to FailOn.
        EXPECT_NE(std::string(error.what()).find("scripted printer"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(printer.Printing()) << "the running job survives the refused BeginDoc";
    EXPECT_EQ(printer.FinishedJobs(), 0);
}

TEST(ScriptedPrinter, FailsTheNthCallOfAName)
{
    TScriptedPrinter printer;
    printer.FailOn("NewPage", 2, "paper jam");
    printer.BeginDoc();
    printer.Canvas().TextOut(0, 0, "one");
    printer.NewPage();
    printer.Canvas().TextOut(0, 0, "two");
    try {
        // The failing call is logged but opens no page: the job is left with the page of BeginDoc
        // and that of the first NewPage.
        printer.NewPage();
        FAIL() << "the second NewPage did not fail";
    } catch (const EPrinterError& error) {
        EXPECT_STREQ(error.what(), "paper jam");
    }
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(printer.FinishedJobs(), 0);
    EXPECT_EQ(printer.Calls(), (Calls{"BeginDoc", "Canvas", "NewPage", "Canvas", "NewPage", "Abort"}));
    // The aborted job's pages stay readable.
    ASSERT_EQ(printer.Pages().size(), 2u);
    EXPECT_EQ(RecordedTexts(printer.Pages()[1]).at(0).Text, "two");
    // A failure happens once: the next job runs through.
    printer.BeginDoc();
    printer.NewPage();
    printer.NewPage();
    printer.EndDoc();
    // One page from BeginDoc and two from NewPage; the two pages of the aborted job were dropped
    // when this job began.
    EXPECT_EQ(printer.Pages().size(), 3u);
}

TEST(ScriptedPrinter, FailuresOfEveryCall)
{
    const std::vector<std::string> names = {"GetDeviceCaps", "DevMode", "BeginDoc", "Canvas",
                                            "NewPage",       "EndDoc",  "Abort"};
    for (const std::string& name : names) {
        TScriptedPrinter printer;
        printer.FailOn(name, 1, name + " failed");
        // The lambda runs twice on the same printer: the first run has to hit the armed failure,
        // the second has to pass.
        auto call = [&] {
            if (name == "GetDeviceCaps") {
                printer.GetDeviceCaps(HORZRES);
            } else if (name == "DevMode") {
                printer.DevMode();
            } else if (name == "BeginDoc") {
                printer.BeginDoc();
            } else {
                // The first run may have left its job open, and a second BeginDoc would then be
                // refused with an EPrinterError of its own. Starting a job only when none is
                // running makes the repeat work in either state.
                if (!printer.Printing()) {
                    printer.BeginDoc();
                }
                if (name == "Canvas") {
                    printer.Canvas();
                } else if (name == "NewPage") {
                    printer.NewPage();
                } else if (name == "EndDoc") {
                    printer.EndDoc();
                } else {
                    printer.Abort();
                }
            }
        };
        try {
            call();
            FAIL() << name << " did not fail";
        } catch (const EPrinterError& error) {
            EXPECT_EQ(std::string(error.what()), name + " failed");
        }
        ASSERT_FALSE(printer.Calls().empty());
        EXPECT_EQ(printer.Calls().back(), name) << "the failing call is logged";
        EXPECT_NO_THROW(call()) << name << " failed twice";
    }
    TScriptedPrinter printer;
    // Calls are counted from 1, so 0 could never come due; it is refused when the failure is
    // armed, not silently ignored.
    EXPECT_THROW(printer.FailOn("EndDoc", 0, "never"), Exception);
}

TEST(ScriptedPrinter, FailuresDueTogetherFireInTurn)
{
    TScriptedPrinter printer;
    printer.FailOn("DevMode", 2, "first");
    printer.FailOn("DevMode", 2, "second");
    printer.FailOn("DevMode", 4, "third");
    std::vector<std::string> outcomes;
    // Call 1 passes. Two failures are due at call 2, but a call can report only one, so "second"
    // waits for call 3. Failing calls count too, which puts "third" at call 4; call 5 finds
    // nothing left.
    for (int call = 0; call < 5; ++call) {
        try {
            printer.DevMode();
            outcomes.push_back("ok");
        } catch (const EPrinterError& error) {
            outcomes.push_back(error.what());
        }
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "first", "second", "third", "ok"}));
}

TEST(ScriptedPrinter, PageRecordingReadsNoMetricsOfTheCaller)
{
    TScriptedPrinter printer;
    // The armed failure works as a tripwire: if opening or closing a page went through the logged
    // GetDeviceCaps, the job would throw. The last check shows the failure was still waiting after
    // the job.
    printer.FailOn("GetDeviceCaps", 1, "unreachable");
    printer.BeginDoc();
    printer.NewPage();
    printer.EndDoc();
    EXPECT_EQ(printer.Calls(), (Calls{"BeginDoc", "NewPage", "EndDoc"}));
    EXPECT_THROW(printer.GetDeviceCaps(HORZRES), EPrinterError);
}

TEST(SelectedPrinter, SetPrinterReplacesAndReturnsThePrevious)
{
    auto first = std::make_unique<TScriptedPrinter>();
    // The address is noted before the move, since SetPrinter takes ownership and leaves the local
    // pointer null.
    TScriptedPrinter* firstAddress = first.get();
    SetPrinter(std::move(first));
    EXPECT_EQ(&Printer(), firstAddress);
    // Holding the returned pointer keeps the first printer alive, so the new one can't be given
    // the same address and the last comparison means something. The new printer stays selected
    // after the test ends.
    std::unique_ptr<TPrinter> previous = SetPrinter(std::make_unique<TScriptedPrinter>());
    EXPECT_EQ(previous.get(), firstAddress);
    EXPECT_NE(&Printer(), firstAddress);
}

TEST(JobName, First31BytesWithoutSplittingOrControls)
{
    struct Case {
        AnsiString title;
        std::string expected;
    };
    // The limit counts bytes of the code page 932 title, not characters of the UTF-8 result. With
    // 29 letters in front, the kanji ends exactly at byte 31 and stays, while the "b" after it
    // falls away. Each control byte becomes one space, so CR LF gives two. Titles with an explicit
    // length keep an embedded NUL from ending them.
    const std::vector<Case> cases = {
        {"", ""},
        {"readme.txt", "readme.txt"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890"},
        {"tab\there\r\nand\x7F"
         "del",
         "tab here  and del"},
        // 30 ASCII bytes and a kanji: the kanji would end at byte 32 and stays out.
        {AnsiString(30, 'a') + "\x8A\xBF", std::string(30, 'a')},
        {AnsiString(29, 'a') + "\x8A\xBF"
                               "b",
         std::string(29, 'a') + "漢"},
        // 表 (95 5C) is not cut at its trail byte, and its 5C is no control.
        {"\x95\x5C.txt", "表.txt"},
        {"end\x82", "end\uFFFD"},
        // A control byte after a lead byte is a control byte too; the lead byte stands alone.
        {AnsiString("\x8B\x0A\x31\x25", 4), "\uFFFD 1%"},
        {AnsiString("\x0A\x81\x00", 3), " \uFFFD "},
        {AnsiString("\x88\x7F\x88\x1F", 4), "\uFFFD \uFFFD "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JobName(c.title), c.expected) << Cp932ToUtf8(c.title);
    }
}

} // namespace
