// Value display, text label and text edit.
#pragma once

#include "vstgui/lib/ccontrol.h"

#include <functional>
#include <string>

namespace VSTGUI {

// Shows the value as text over a background (colour and frame, optionally a round rectangle).
// Defaults: back and frame black, font white, round-rect radius 6, frame width 1.
class CParamDisplay : public CControl {
public:
    using ValueToStringFunction =
        std::function<bool(float value, char utf8String[256], CParamDisplay* display)>;

    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    CParamDisplay(const CParamDisplay& other);
    ~CParamDisplay() override;

    virtual void setFont(CFontRef fontID);
    CFontRef getFont() const { return fontID; }
    virtual void setFontColor(CColor color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    virtual void setBackColor(CColor color) { backColor = color; }
    CColor getBackColor() const { return backColor; }
    virtual void setFrameColor(CColor color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    virtual void setShadowColor(CColor color) { shadowColor = color; }
    CColor getShadowColor() const { return shadowColor; }
    virtual void setHoriAlign(CHoriTxtAlign align) { horiTxtAlign = align; }
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    virtual void setTextInset(const CPoint& p) { textInset = p; }
    CPoint getTextInset() const { return textInset; }
    virtual void setRoundRectRadius(const CCoord& radius) { roundRectRadius = radius; }
    CCoord getRoundRectRadius() const { return roundRectRadius; }
    virtual void setFrameWidth(const CCoord& width) { frameWidth = width; }
    CCoord getFrameWidth() const { return frameWidth; }
    virtual void setStyle(int32_t val);
    int32_t getStyle() const { return style; }
    virtual void setPrecision(uint8_t val) { valuePrecision = val; }
    uint8_t getPrecision() const { return valuePrecision; }
    void setValueToStringFunction(const ValueToStringFunction& func) { valueToString = func; }

    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    CLASS_METHOD(CParamDisplay, CControl)

protected:
    // Adds the control's look and what drawBack and drawPlatformText read, the text aside.
    void hashDisplayLook(CLookHash& hash) const;
    // Background: colour and frame by the style bits, then the bitmap (newBack or the view's).
    virtual void drawBack(CDrawContext* context, CBitmap* newBack = nullptr);
    virtual void drawPlatformText(CDrawContext* context, UTF8StringPtr string);
    virtual void drawStyleChanged() { setDirty(); }
    // The text for the current value: the value-to-string function, else the number.
    std::string valueText() const;

    ValueToStringFunction valueToString;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    int32_t style;
    uint8_t valuePrecision = 2;
    CFontRef fontID = nullptr;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    CPoint textInset;
    CCoord roundRectRadius = 6;
    CCoord frameWidth = 1;
};

// Shows a text instead of the value.
class CTextLabel : public CParamDisplay {
public:
    CTextLabel(const CRect& size, UTF8StringPtr txt = nullptr, CBitmap* background = nullptr,
               const int32_t style = 0);
    CTextLabel(const CTextLabel& other);

    // Texts longer than kMaxTextLength bytes are cut at a character boundary.
    virtual void setText(UTF8StringPtr txt);
    virtual UTF8StringPtr getText() const { return text.c_str(); }

    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    CLASS_METHOD(CTextLabel, CParamDisplay)

    static constexpr size_t kMaxTextLength = 1024;

protected:
    std::string text;
};

// A label the user can type into while it has the focus: a click starts editing with the caret
// at the end, characters go in at the caret, Left, Right, Home and End move it, Backspace and
// Delete remove a character. Return commits the text as one edit (beginEdit, the new text and
// value, valueChanged, endEdit); Escape cancels; losing the focus commits.
class CTextEdit : public CTextLabel {
public:
    using StringToValueFunction =
        std::function<bool(UTF8StringPtr txt, float& result, CTextEdit* textEdit)>;

    CTextEdit(const CRect& size, IControlListener* listener, int32_t tag,
              UTF8StringPtr txt = nullptr, CBitmap* background = nullptr,
              const int32_t style = 0);
    CTextEdit(const CTextEdit& other);

    void setText(UTF8StringPtr txt) override;
    void setStringToValueFunction(const StringToValueFunction& func) { stringToValue = func; }
    bool isEditingText() const { return editingText; }
    // The text being typed while editing, and the caret's byte position in it.
    UTF8StringPtr getEditText() const { return editText.c_str(); }
    size_t getCaretPosition() const { return caret; }
    bool wantsKeyboardInput() const override { return editingText; }

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    void takeFocus() override;
    void looseFocus() override;
    bool wantsFocus() const override { return true; }
    void draw(CDrawContext* context) override;
    void hashLook(CLookHash& hash) const override;
    CLASS_METHOD(CTextEdit, CTextLabel)

protected:
    // Commits the typed text as one edit.
    void commit();

    StringToValueFunction stringToValue;
    std::string editText;
    size_t caret = 0;
    bool editingText = false;
};

} // namespace VSTGUI
