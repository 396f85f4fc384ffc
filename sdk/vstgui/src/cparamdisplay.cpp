/*
 * Provides text controls in layers: CParamDisplay shows its value as text over a background built
 * from style flags, CTextLabel shows a fixed string instead, and CTextEdit adds keyboard editing
 * of that string. drawBack paints the fill, the frame, the 3D bevel and the bitmap, and
 * drawPlatformText then writes a string inside textInset with an optional shadow. Editing runs
 * takeFocus (copy text into editText), then onKeyDown (change editText and caret), then commit,
 * which sets the text, parses it into a value when stringToValue is set, and notifies listeners.
 * Each class's hashLook mixes in the state its draw path reads.
 */
#include "vstgui/lib/cparamdisplay.h"
#include "vstgui/lib/cframe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VSTGUI {

CParamDisplay::CParamDisplay(const CRect& r, CBitmap* bg, int32_t st)
    : CControl(r, nullptr, -1, bg), style(st)
{
    setFont(kNormalFontSmall);
    setWantsFocus(false);
}

CParamDisplay::CParamDisplay(const CParamDisplay& o)
    : CControl(o),
      valueToString(o.valueToString),
      horiTxtAlign(o.horiTxtAlign),
      style(o.style),
      valuePrecision(o.valuePrecision),
      fontColor(o.fontColor),
      backColor(o.backColor),
      frameColor(o.frameColor),
      shadowColor(o.shadowColor),
      textInset(o.textInset),
      roundRectRadius(o.roundRectRadius),
      frameWidth(o.frameWidth)
{
    // setFont takes this copy's own reference to the shared font, which the destructor's forget
    // balances.
    setFont(o.fontID);
}

CParamDisplay::~CParamDisplay()
{
    if (fontID)
        fontID->forget();
}

void CParamDisplay::setFont(CFontRef font)
{
    exchangeReference(fontID, font);
    drawStyleChanged();
}

void CParamDisplay::setStyle(int32_t val)
{
    // An unchanged style returns early, which skips drawStyleChanged.
    if (style == val)
        return;
    style = val;
    drawStyleChanged();
}

std::string CParamDisplay::valueText() const
{
    char text[256] = {0};
    // When the callback returns true, its text is used, cut at the first NUL or at 255 bytes. The
    // const_cast is there because the callback takes a non-const view.
    if (valueToString &&
        valueToString(value, text, const_cast<CParamDisplay*>(this)))
        return std::string(text, strnlen(text, sizeof(text) - 1));
    // Otherwise the value is formatted with valuePrecision decimals, so 0.5 at precision 2 gives
    // "0.50".
    std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(valuePrecision), value);
    return text;
}

// Holds the look shared by the display, label and edit, without the text, which each hashLook adds
// itself.
void CParamDisplay::hashDisplayLook(CLookHash& hash) const
{
    CControl::hashLook(hash);
    hash << style << horiTxtAlign << fontColor << backColor << frameColor << shadowColor
         << textInset << roundRectRadius << frameWidth << fontID;
    // The font's name, size and style join the hash as well as the font reference.
    if (fontID)
        hash.text(fontID->getName()) << fontID->getSize() << fontID->getStyle();
}

void CParamDisplay::hashLook(CLookHash& hash) const
{
    hashDisplayLook(hash);
    // The text counts toward the hash only when it is drawn.
    if (!(style & kNoTextStyle))
        hash << valueText();
}

void CParamDisplay::draw(CDrawContext* context)
{
    drawBack(context);
    if (!(style & kNoTextStyle))
        drawPlatformText(context, valueText().c_str());
    setDirty(false);
}

void CParamDisplay::drawBack(CDrawContext* context, CBitmap* newBack)
{
    context->setDrawMode(kAntiAliasing);
    // A frame is drawn only when none of kNoFrame, k3DIn or k3DOut is set and frameWidth is
    // positive.
    const bool hasFrame = !(style & (kNoFrame | k3DIn | k3DOut)) && frameWidth > 0;
    if (!(style & kNoDrawStyle)) {
        context->setFillColor(backColor);
        context->setFrameColor(frameColor);
        context->setLineWidth(frameWidth);
        context->setLineStyle(kLineSolid);
        CRect r(size);
        const CDrawStyle ds = hasFrame ? kDrawFilledAndStroked : kDrawFilled;
        // Insets by half the stroke so a centred stroke stays inside size, e.g. width 2 insets by
        // 1.
        if (hasFrame)
            r.inset(frameWidth / 2., frameWidth / 2.);
        if (style & kRoundRectStyle)
            context->drawRoundRect(r, roundRectRadius, ds);
        else
            context->drawRect(r, ds);
        // The bevel is drawn as 1-pixel lines on half-pixel edges. k3DIn makes the top-left dark
        // and the bottom-right light; k3DOut does the reverse.
        if (style & (k3DIn | k3DOut)) {
            CRect b(size);
            b.inset(0.5, 0.5);
            context->setLineWidth(1);
            context->setFrameColor((style & k3DIn) ? kBlackCColor : kWhiteCColor);
            context->drawLine(CPoint(b.left, b.bottom), CPoint(b.left, b.top));
            context->drawLine(CPoint(b.left, b.top), CPoint(b.right, b.top));
            context->setFrameColor((style & k3DIn) ? kWhiteCColor : kBlackCColor);
            context->drawLine(CPoint(b.right, b.top), CPoint(b.right, b.bottom));
            context->drawLine(CPoint(b.right, b.bottom), CPoint(b.left, b.bottom));
        }
    }
    // A newBack passed in replaces the view's background for this call and is painted over the
    // fill.
    CBitmap* bitmap = newBack ? newBack : getDrawBackground();
    if (bitmap)
        bitmap->draw(context, size);
}

void CParamDisplay::drawPlatformText(CDrawContext* context, UTF8StringPtr string)
{
    // A null or empty string draws nothing.
    if (!string || !*string)
        return;
    CRect r(size);
    r.inset(textInset.x, textInset.y);
    context->setFont(fontID);
    if (style & kShadowText) {
        CRect s(r);
        // The shadow goes first, one pixel down-right, so the main text covers it.
        s.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawString(string, s, horiTxtAlign, true);
    }
    context->setFontColor(fontColor);
    context->drawString(string, r, horiTxtAlign, true);
}

// ---------------------------------------------------------------------------------------------
namespace {
// Cuts a text at kMaxTextLength bytes without splitting a UTF-8 sequence.
std::string boundedText(UTF8StringPtr txt)
{
    if (!txt)
        return std::string();
    // strnlen reads at most one byte past the limit, so long input is not scanned to its end.
    size_t n = strnlen(txt, CTextLabel::kMaxTextLength + 1);
    if (n > CTextLabel::kMaxTextLength) {
        n = CTextLabel::kMaxTextLength;
        // If the limit were 4, "abc" plus a two-byte character cuts at byte 4, a continuation
        // byte, and backs up to 3, which drops the partial character.
        while (n > 0 && (static_cast<unsigned char>(txt[n]) & 0xC0) == 0x80)
            --n;
    }
    return std::string(txt, n);
}
} // namespace

CTextLabel::CTextLabel(const CRect& r, UTF8StringPtr txt, CBitmap* bg, const int32_t st)
    : CParamDisplay(r, bg, st), text(boundedText(txt))
{
}

CTextLabel::CTextLabel(const CTextLabel& o) : CParamDisplay(o), text(o.text) {}

void CTextLabel::setText(UTF8StringPtr txt)
{
    std::string t = boundedText(txt);
    // Equal text returns without invalidating.
    if (t == text)
        return;
    text = std::move(t);
    invalid();
}

void CTextLabel::hashLook(CLookHash& hash) const
{
    hashDisplayLook(hash);
    if (!(style & kNoTextStyle))
        hash.text(getText());
}

void CTextLabel::draw(CDrawContext* context)
{
    drawBack(context);
    if (!(style & kNoTextStyle))
        drawPlatformText(context, getText());
    setDirty(false);
}

// ---------------------------------------------------------------------------------------------
CTextEdit::CTextEdit(const CRect& r, IControlListener* l, int32_t t, UTF8StringPtr txt,
                     CBitmap* bg, const int32_t st)
    : CTextLabel(r, txt, bg, st)
{
    // Listener and tag are set here because CParamDisplay passes none.
    listener = l;
    tag = t;
    setWantsFocus(true);
}

CTextEdit::CTextEdit(const CTextEdit& o) : CTextLabel(o), stringToValue(o.stringToValue) {}

void CTextEdit::setText(UTF8StringPtr txt)
{
    CTextLabel::setText(txt);
    // v starts at the current value, and setValue runs only when the parser accepts the text.
    if (stringToValue) {
        float v = value;
        if (stringToValue(getText(), v, this))
            setValue(v);
    }
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& /*where*/, const CButtonState& buttons)
{
    if (!buttons.isLeftButton())
        return kMouseEventNotHandled;
    // The click only asks for focus, and editing begins in takeFocus.
    if (CFrame* frame = getFrame())
        frame->setFocusView(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void CTextEdit::takeFocus()
{
    // The edit works on a copy with the caret at its end.
    editText = text;
    caret = editText.size();
    editingText = true;
    invalid();
}

void CTextEdit::looseFocus()
{
    // Commits only while still editing, so an Escape that already cleared editingText discards the
    // edit.
    if (editingText)
        commit();
}

void CTextEdit::commit()
{
    // Cleared first so that a looseFocus reached after this does not commit a second time.
    editingText = false;
    const std::string typed = editText;
    // The reference held across beginEdit to endEdit keeps the view alive while listeners run.
    remember();
    beginEdit();
    setText(typed.c_str());
    valueChanged();
    endEdit();
    invalid();
    forget();
}

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte positions of the UTF-8 characters before and after position `at`.
size_t previousCharacter(const std::string& s, size_t at)
{
    if (at == 0)
        return 0;
    --at;
    // Steps back over continuation bytes to the lead byte of the previous character. At 0 it stays
    // at 0.
    while (at > 0 && isContinuationByte(s[at]))
        --at;
    return at;
}

size_t nextCharacter(const std::string& s, size_t at)
{
    if (at >= s.size())
        return s.size();
    ++at;
    // Skips the continuation bytes of the current character; at the end it stays at size.
    while (at < s.size() && isContinuationByte(s[at]))
        ++at;
    return at;
}

// A code point as UTF-8; empty for surrogates and values beyond Unicode.
std::string utf8Of(uint32_t c)
{
    std::string out;
    // One byte below 0x80, two up to 0x7FF, three up to 0xFFFF and four up to 0x10FFFF. For
    // example, 0xE9 gives 0xC3 0xA9.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Surrogates give an empty string, as do values of 0x110000 and above, which match no
        // branch.
        if (c >= 0xD800 && c < 0xE000)
            return out;
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x110000) {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

} // namespace

int32_t CTextEdit::onKeyDown(VstKeyCode& key)
{
    // -1 reports the key as not handled.
    if (!editingText)
        return -1;
    // The caret is clamped in case editText is shorter than it.
    caret = std::min(caret, editText.size());
    switch (key.virt) {
    case VKEY_RETURN:
    case VKEY_ENTER:
        // When this view has focus, clearing the frame's focus ends the edit; otherwise it commits
        // directly.
        if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
            frame->setFocusView(nullptr);
        else
            commit();
        return 1;
    case VKEY_ESCAPE:
        // Cleared before focus leaves, so looseFocus does not commit and the shown text stays as
        // it was.
        editingText = false;
        if (CFrame* frame = getFrame(); frame && frame->getFocusView() == this)
            frame->setFocusView(nullptr);
        invalid();
        return 1;
    case VKEY_BACK: {
        // Removes the whole character before the caret; at position 0 nothing is erased.
        const size_t from = previousCharacter(editText, caret);
        editText.erase(from, caret - from);
        caret = from;
        break;
    }
    case VKEY_DELETE:
        // At the end of the text this erases zero bytes.
        editText.erase(caret, nextCharacter(editText, caret) - caret);
        break;
    case VKEY_LEFT:
        caret = previousCharacter(editText, caret);
        break;
    case VKEY_RIGHT:
        caret = nextCharacter(editText, caret);
        break;
    case VKEY_HOME:
        caret = 0;
        break;
    case VKEY_END:
        caret = editText.size();
        break;
    case 0: {
        // Control characters and DEL are left unhandled.
        if (key.character < 0x20 || key.character == 0x7f)
            return -1;
        const std::string c = utf8Of(static_cast<uint32_t>(key.character));
        // An insertion that would pass kMaxTextLength bytes is swallowed without change. A
        // surrogate inserts nothing.
        if (editText.size() + c.size() > kMaxTextLength)
            return 1;
        editText.insert(caret, c);
        caret += c.size();
        break;
    }
    default:
        return -1;
    }
    invalid();
    return 1;
}

void CTextEdit::hashLook(CLookHash& hash) const
{
    CTextLabel::hashLook(hash);
    // The edit text and caret join the hash only while editing, so each keystroke changes it.
    hash << editingText;
    if (editingText)
        hash << editText << caret;
}

void CTextEdit::draw(CDrawContext* context)
{
    if (!editingText) {
        CTextLabel::draw(context);
        return;
    }
    drawBack(context);
    drawPlatformText(context, editText.c_str());
    // The caret: a line where the text before it ends, placed as the text is aligned.
    CRect r(size);
    r.inset(textInset.x, textInset.y);
    context->setFont(fontID);
    // The caret x is the aligned text start plus the width before the caret. Centred in a 100-wide
    // rect with text 40 wide, the start is 30, and 12 before the caret gives 42.5.
    const CCoord whole = context->getStringWidth(editText.c_str());
    const CCoord before = context->getStringWidth(editText.substr(0, caret).c_str());
    CCoord x = r.left;
    if (horiTxtAlign == kCenterText)
        x = r.left + (r.getWidth() - whole) / 2;
    else if (horiTxtAlign == kRightText)
        x = r.right - whole;
    // Whole pixel plus 0.5 centres a 1-pixel line on a pixel.
    x = std::floor(x + before) + 0.5;
    // The caret is as tall as the font size, or 12 without a font, and centred vertically.
    const CCoord height = fontID ? fontID->getSize() : 12;
    const CCoord middle = r.top + r.getHeight() / 2;
    context->setDrawMode(kAntiAliasing);
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    context->setFrameColor(fontColor);
    context->drawLine(CPoint(x, middle - height / 2), CPoint(x, middle + height / 2));
    setDirty(false);
}

} // namespace VSTGUI
