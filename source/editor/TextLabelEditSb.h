// A label and an edit field that show a units text after whatever text they are given: the text
// "12.5" with the units "dB" shows as "12.5 dB". The units are appended on every setText, also
// to a text that already ends with them; a newly set units text shows from the next setText on.
#pragma once

#include "vstgui/lib/cparamdisplay.h"

#include <string>

namespace VSTGUI {

class CTextLabelSb : public CTextLabel
{
public:
    CTextLabelSb(const CRect& size, UTF8StringPtr text = nullptr, CBitmap* background = nullptr,
                 int32_t style = 0);
    CTextLabelSb(const CTextLabelSb& other) = default;

    // Trims the caller's text of trailing blanks in place, then keeps a copy as the units.
    void setUnitsString(char* units);
    const std::string& getUnitsString() const { return unitsString; }
    // The text, followed by one space and the units when there are any.
    void setText(UTF8StringPtr text) override;
    UTF8StringPtr getText() const override { return CTextLabel::getText(); }
    // Cuts trailing spaces, tabs and newlines of the text in place; leading ones stay. False, and
    // the text unchanged, for a text made only of them (or empty).
    static bool trimString(char* text);

    CLASS_METHOD(CTextLabelSb, CTextLabel)

private:
    std::string unitsString;
};

} // namespace VSTGUI

class CTextEditSb : public VSTGUI::CTextEdit
{
public:
    CTextEditSb(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener, int32_t tag,
                VSTGUI::UTF8StringPtr text = nullptr, VSTGUI::CBitmap* background = nullptr,
                int32_t style = 0);
    CTextEditSb(const CTextEditSb& other) = default;

    void setUnitsString(char* units);
    const std::string& getUnitsString() const { return unitsString; }
    void setText(VSTGUI::UTF8StringPtr text) override;
    static bool trimString(char* text);

    CLASS_METHOD(CTextEditSb, VSTGUI::CTextEdit)

private:
    std::string unitsString;
};
