// The units label and edit: trimming, the units after every text, copies.
#include "TextLabelEditSb.h"

#include "vstgui/vstgui.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VSTGUI;

namespace {


// Both classes' trimString trim in place and remove trailing whitespace only. They return true
// only when something other than whitespace remains: "dB\t\n" becomes "dB" and returns true. An
// all-blank text returns false and is left exactly as it came, so "   " stays three spaces.
TEST(EditorUnitsViews, TrimString)
{
    struct Row {
        const char* in;
        bool answer;
        const char* out;
    };
    const Row rows[] = {
        {"dB  ", true, "dB"}, {"dB\t\n", true, "dB"}, {"  dB", true, "  dB"},
        {"", false, ""},      {"   ", false, "   "},  {"\t\n ", false, "\t\n "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        char text[16];
        std::strcpy(text, row.in);
        EXPECT_EQ(CTextLabelSb::trimString(text), row.answer);
        EXPECT_STREQ(text, row.out);
        // The buffer is copied again because the label's trimString has already changed it in
        // place.
        std::strcpy(text, row.in);
        EXPECT_EQ(CTextEditSb::trimString(text), row.answer);
        EXPECT_STREQ(text, row.out);
    }
}

// The units are joined with one space when setText runs, not when setUnitsString runs. The text is
// not checked for units it already has, so "12.5 dB" becomes "12.5 dB dB".
TEST(EditorUnitsViews, UnitsFollowEveryText)
{
    auto label = VSTGUI::owned(new CTextLabelSb(CRect(0, 0, 100, 20), "7"));
    label->setText("12.5");
    EXPECT_STREQ(label->getText(), "12.5"); // no units
    char units[] = "dB  ";
    label->setUnitsString(units);
    EXPECT_STREQ(units, "dB"); // the caller's text, trimmed
    EXPECT_STREQ(label->getText(), "12.5"); // unchanged until the next setText
    label->setText("12.5");
    EXPECT_STREQ(label->getText(), "12.5 dB");
    label->setText("12.5 dB");
    EXPECT_STREQ(label->getText(), "12.5 dB dB");

    char leading[] = "  dB";
    label->setUnitsString(leading);
    label->setText("3");
    // Leading blanks survive trimming, so "3", one space and "  dB" give three spaces before "dB".
    EXPECT_STREQ(label->getText(), "3   dB");
    char blanks[] = "   ";
    label->setUnitsString(blanks); // kept as it is
    label->setText("3");
    // The all-blank units fail the trim and are still stored and appended: "3", one space, then
    // three blanks.
    EXPECT_STREQ(label->getText(), "3    ");

    // A copy shows the same text and appends the same units.
    char hz[] = "Hz";
    auto edit = VSTGUI::owned(new CTextEditSb(CRect(0, 0, 100, 20), nullptr, 4, "440"));
    edit->setUnitsString(hz);
    edit->setText("440");
    // newCopy carries the units string over as well as the shown text.
    auto copy = VSTGUI::owned(dynamic_cast<CTextEditSb*>(edit->newCopy()));
    ASSERT_TRUE(copy);
    EXPECT_STREQ(copy->getText(), "440 Hz");
    copy->setText("220");
    EXPECT_STREQ(copy->getText(), "220 Hz");
    auto labelCopy = VSTGUI::owned(dynamic_cast<CTextLabelSb*>(label->newCopy()));
    ASSERT_TRUE(labelCopy);
    EXPECT_STREQ(labelCopy->getText(), "3    ");
    EXPECT_EQ(labelCopy->getUnitsString(), "   ");
}

} // namespace
