// "%f" follows the decimal separator of the user's number locale, read when formatting.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/ByteText.h"

namespace {

// Switches the C library's number locale for one test and puts the previous one back.
class ScopedNumericLocale {
public:
    explicit ScopedNumericLocale(const char* name) : previous_(std::setlocale(LC_NUMERIC, nullptr))
    {
        switched_ = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    ~ScopedNumericLocale() { std::setlocale(LC_NUMERIC, previous_.c_str()); }
    ScopedNumericLocale(const ScopedNumericLocale&) = delete;
    ScopedNumericLocale& operator=(const ScopedNumericLocale&) = delete;
    bool Switched() const { return switched_; }

private:
    std::string previous_;
    bool switched_ = false;
};

TEST(FormatLocale, DecimalSeparatorComesFromTheNumberLocale)
{
    {
        const ScopedNumericLocale german("de_DE.UTF-8");
        if (!german.Switched()) {
            GTEST_SKIP() << "locale de_DE.UTF-8 is not generated on this machine";
        }
        EXPECT_EQ(Format("  %f, %f mm", {19.304, 23.368}), "  19,30, 23,37 mm");
        EXPECT_EQ(Format("%d%%", {100}), "100%");
    }
    const ScopedNumericLocale plain("C");
    ASSERT_TRUE(plain.Switched());
    EXPECT_EQ(Format("  %f, %f mm", {19.304, 23.368}), "  19.30, 23.37 mm");
}

} // namespace
