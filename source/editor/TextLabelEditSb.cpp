#include "TextLabelEditSb.h"

#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// Both views keep their units the same way: trimmed, copied, and appended after one space.
bool trimUnits(char* text)
{
    if (!text)
        return false;
    const char* start = text;
    while (isBlank(*start))
        ++start;
    if (*start == '\0')
        return false;
    // The start is no blank, so the loop ends there at the latest.
    for (size_t n = std::strlen(text); n > 0 && isBlank(text[n - 1]); --n)
        text[n - 1] = '\0';
    return true;
}

std::string storeUnits(char* units)
{
    trimUnits(units);
    return units ? std::string(units) : std::string();
}

// Sets the text through the view's base, then again with the units appended.
template <class Base>
void setTextWithUnits(Base* view, VSTGUI::UTF8StringPtr text, const std::string& units)
{
    view->Base::setText(text);
    if (units.empty())
        return;
    const std::string shown = std::string(view->Base::getText()) + " " + units;
    view->Base::setText(shown.c_str());
}

} // namespace

namespace VSTGUI {

CTextLabelSb::CTextLabelSb(const CRect& size, UTF8StringPtr text, CBitmap* background,
                           int32_t style)
    : CTextLabel(size, text, background, style)
{
}

void CTextLabelSb::setUnitsString(char* units)
{
    unitsString = storeUnits(units);
}

void CTextLabelSb::setText(UTF8StringPtr text)
{
    setTextWithUnits<CTextLabel>(this, text, unitsString);
}

bool CTextLabelSb::trimString(char* text)
{
    return trimUnits(text);
}

} // namespace VSTGUI

CTextEditSb::CTextEditSb(const VSTGUI::CRect& size, VSTGUI::IControlListener* listener,
                         int32_t tag, VSTGUI::UTF8StringPtr text, VSTGUI::CBitmap* background,
                         int32_t style)
    : CTextEdit(size, listener, tag, text, background, style)
{
}

void CTextEditSb::setUnitsString(char* units)
{
    unitsString = storeUnits(units);
}

void CTextEditSb::setText(VSTGUI::UTF8StringPtr text)
{
    setTextWithUnits<VSTGUI::CTextEdit>(this, text, unitsString);
}

bool CTextEditSb::trimString(char* text)
{
    return trimUnits(text);
}
