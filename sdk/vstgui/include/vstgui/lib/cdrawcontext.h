// Drawing: the draw context that views paint through, a cairo-backed one that draws into an
// image (offscreen rendering, PNG output, pixel probes) and a recording one for tests.
#pragma once

#include "vstgui/lib/vstguibase.h"

#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CBitmap;

enum CTxtFace { kNormalFace = 0, kBoldFace = 1 << 1, kItalicFace = 1 << 2 };

// Font description: family name, size in pixels and face bits.
class CFontDesc : public CBaseObject {
public:
    CFontDesc(UTF8StringPtr name = "sans-serif", CCoord size = 12, int32_t style = 0);
    UTF8StringPtr getName() const { return name.c_str(); }
    CCoord getSize() const { return size; }
    int32_t getStyle() const { return style; }
    void setName(UTF8StringPtr n) { name = n ? n : ""; }
    void setSize(CCoord s) { size = s; }
    void setStyle(int32_t s) { style = s; }

private:
    std::string name;
    CCoord size;
    int32_t style;
};
using CFontRef = CFontDesc*;

// The layer's shared fonts; they live for the whole process.
extern const CFontRef kSystemFont;
extern const CFontRef kNormalFontVeryBig;
extern const CFontRef kNormalFontBig;
extern const CFontRef kNormalFont;
extern const CFontRef kNormalFontSmall;
extern const CFontRef kNormalFontSmaller;
extern const CFontRef kNormalFontVerySmall;

class CLineStyle {
public:
    enum LineCap { kLineCapButt = 0, kLineCapRound, kLineCapSquare };
    constexpr CLineStyle(bool dashed = false) : dashed(dashed) {}
    bool isDashed() const { return dashed; }
    bool operator==(const CLineStyle& o) const { return dashed == o.dashed; }

private:
    bool dashed;
};
extern const CLineStyle kLineSolid;
extern const CLineStyle kLineOnOffDash;

enum CDrawModeFlags : int32_t { kAliasing = 0, kAntiAliasing = 1, kNonIntegralMode = 0xF000000 };

class CDrawMode {
public:
    constexpr CDrawMode(int32_t m = kAliasing) : mode(m) {}
    int32_t modeIgnoringIntegralMode() const { return mode & ~kNonIntegralMode; }
    bool integralMode() const { return (mode & kNonIntegralMode) == 0; }
    bool operator==(const CDrawMode& o) const { return mode == o.mode; }
    bool operator!=(const CDrawMode& o) const { return mode != o.mode; }

private:
    int32_t mode;
};

enum CDrawStyle { kDrawStroked = 0, kDrawFilled = 1, kDrawFilledAndStroked = 2 };

using PointList = std::vector<CPoint>;
using LinePair = std::pair<CPoint, CPoint>;

// Base draw context: keeps the drawing state (colours, line, font, clipping, translation);
// subclasses put the primitives somewhere. Coordinates are those of the view being drawn: the
// containers translate the context to their own origin before drawing their children.
class CDrawContext : public CBaseObject {
public:
    using PointList = VSTGUI::PointList;

    explicit CDrawContext(const CRect& surfaceRect);

    virtual void drawLine(const CPoint& start, const CPoint& end) = 0;
    virtual void drawRect(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked) = 0;
    virtual void drawRoundRect(const CRect& rect, CCoord radius,
                               const CDrawStyle drawStyle = kDrawStroked) = 0;
    virtual void drawEllipse(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked) = 0;
    virtual void drawPolygon(const PointList& points, const CDrawStyle drawStyle = kDrawStroked) = 0;
    // Draws the part of the bitmap that starts at offset into dest.
    virtual void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint(0, 0),
                            float alpha = 1.f) = 0;
    virtual void drawString(UTF8StringPtr string, const CRect& rect,
                            const CHoriTxtAlign hAlign = kCenterText, bool antialias = true) = 0;
    virtual CCoord getStringWidth(UTF8StringPtr string) = 0;

    void drawLine(const LinePair& line) { drawLine(line.first, line.second); }
    // Pen-style line drawing.
    void moveTo(const CPoint& p) { penLocation = p; }
    void lineTo(const CPoint& p) { drawLine(penLocation, p); penLocation = p; }

    void setLineStyle(const CLineStyle& style) { current.lineStyle = style; }
    const CLineStyle& getLineStyle() const { return current.lineStyle; }
    void setLineWidth(CCoord width) { current.lineWidth = width; }
    CCoord getLineWidth() const { return current.lineWidth; }
    void setDrawMode(CDrawMode mode) { current.drawMode = mode; }
    CDrawMode getDrawMode() const { return current.drawMode; }
    void setFrameColor(const CColor& color) { current.frameColor = color; }
    CColor getFrameColor() const { return current.frameColor; }
    void setFillColor(const CColor& color) { current.fillColor = color; }
    CColor getFillColor() const { return current.fillColor; }
    void setFontColor(const CColor& color) { current.fontColor = color; }
    CColor getFontColor() const { return current.fontColor; }
    void setFont(const CFontRef font, const CCoord& size = 0, const int32_t& style = -1);
    CFontRef getFont() const { return current.font; }
    void setGlobalAlpha(float alpha) { current.globalAlpha = alpha; }
    float getGlobalAlpha() const { return current.globalAlpha; }

    // Clipping, in the current coordinates; the result is always inside the surface.
    void setClipRect(const CRect& clip);
    CRect& getClipRect(CRect& clip) const;
    void resetClipRect();

    // Moves the origin by offset until the matching popTranslation.
    void pushTranslation(const CPoint& offset);
    void popTranslation();
    CPoint getTranslation() const { return current.translation; }

    void saveGlobalState();
    void restoreGlobalState();

    const CRect& getSurfaceRect() const { return surfaceRect; }

protected:
    struct State {
        CColor frameColor = kBlackCColor;
        CColor fillColor = kWhiteCColor;
        CColor fontColor = kBlackCColor;
        CCoord lineWidth = 1;
        CLineStyle lineStyle = kLineSolid;
        CDrawMode drawMode = kAliasing;
        CFontRef font = nullptr;
        CCoord fontSize = 12;
        int32_t fontStyle = 0;
        float globalAlpha = 1.f;
        CPoint translation;
        CRect clip; // device coordinates
    };
    // Device rectangle and point of coordinates given in the current translation.
    CRect toDevice(const CRect& r) const;
    CPoint toDevice(const CPoint& p) const;

    State current;

private:
    std::vector<State> stateStack;
    std::vector<CPoint> translationStack;
    CRect surfaceRect;
    CPoint penLocation;
};

// Draws with cairo into an ARGB image of the given size (origin at 0, 0).
class CCairoDrawContext : public CDrawContext {
public:
    CCairoDrawContext(int32_t width, int32_t height);
    ~CCairoDrawContext() override;

    bool isValid() const { return cr != nullptr; }
    // Fills the whole image with one colour, ignoring clipping.
    void clear(const CColor& color);
    // The pixel at (x, y) of the image, transparent outside it.
    CColor getPixel(int32_t x, int32_t y);
    bool writePNG(const char* path);
    cairo_surface_t* getSurface() const { return surface; }

    using CDrawContext::drawLine;
    void drawLine(const CPoint& start, const CPoint& end) override;
    void drawRect(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked) override;
    void drawRoundRect(const CRect& rect, CCoord radius,
                       const CDrawStyle drawStyle = kDrawStroked) override;
    void drawEllipse(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked) override;
    void drawPolygon(const PointList& points, const CDrawStyle drawStyle = kDrawStroked) override;
    void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint(0, 0),
                    float alpha = 1.f) override;
    void drawString(UTF8StringPtr string, const CRect& rect,
                    const CHoriTxtAlign hAlign = kCenterText, bool antialias = true) override;
    CCoord getStringWidth(UTF8StringPtr string) override;

private:
    void begin();
    void end();
    void setSourceColor(const CColor& color);
    void finishPath(CDrawStyle style);
    void selectFont();

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

// Records every primitive with the state it was drawn with, in device coordinates.
class CRecordingDrawContext : public CDrawContext {
public:
    struct Op {
        std::string kind; // "line", "rect", "roundrect", "ellipse", "polygon", "bitmap", "string"
        CRect rect;
        PointList points;
        CDrawStyle style = kDrawStroked;
        CColor frameColor;
        CColor fillColor;
        CColor fontColor;
        CCoord lineWidth = 1;
        CDrawMode drawMode;
        CLineStyle lineStyle;
        CRect clip;
        CBitmap* bitmap = nullptr;
        CPoint offset;
        float alpha = 1.f;
        CCoord radius = 0;
        std::string text;
    };

    explicit CRecordingDrawContext(const CRect& surfaceRect);

    const std::vector<Op>& getOps() const { return ops; }
    void clearOps() { ops.clear(); }

    using CDrawContext::drawLine;
    void drawLine(const CPoint& start, const CPoint& end) override;
    void drawRect(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked) override;
    void drawRoundRect(const CRect& rect, CCoord radius,
                       const CDrawStyle drawStyle = kDrawStroked) override;
    void drawEllipse(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked) override;
    void drawPolygon(const PointList& points, const CDrawStyle drawStyle = kDrawStroked) override;
    void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint(0, 0),
                    float alpha = 1.f) override;
    void drawString(UTF8StringPtr string, const CRect& rect,
                    const CHoriTxtAlign hAlign = kCenterText, bool antialias = true) override;
    // Seven pixels per byte: a fixed measure, so that layouts are reproducible in tests.
    CCoord getStringWidth(UTF8StringPtr string) override;

private:
    Op make(const char* kind, const CRect& deviceRect, CDrawStyle style) const;
    std::vector<Op> ops;
};

} // namespace VSTGUI
