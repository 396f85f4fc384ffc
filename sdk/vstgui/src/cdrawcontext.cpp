/*
 * Implements drawing contexts: a base that keeps the current state (clip, translation, font,
 * colours) and two undo stacks, a context that renders with Cairo into an ARGB32 image surface,
 * and a context that records each draw call as an Op. Callers set state on the base and then call
 * draw methods with local coordinates, which toDevice shifts by the current translation. Every
 * Cairo draw method brackets its path with begin() and end(). begin() applies the clip,
 * translation, antialiasing, line width and dash to a saved Cairo state, and end() restores it, so
 * one call's settings never reach the next. The recording context draws nothing. It stores device
 * rectangles together with a snapshot of the state, so the recorded calls can be checked
 * afterwards.
 */
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cbitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VSTGUI {

// A null name becomes the empty string, so getName() always has a string to return.
CFontDesc::CFontDesc(UTF8StringPtr n, CCoord s, int32_t st) : name(n ? n : ""), size(s), style(st) {}

namespace {
// The system font and the normal font hold equal values but are distinct objects, so kSystemFont
// and kNormalFont compare unequal as pointers.
CFontDesc gSystemFont("sans-serif", 12);
CFontDesc gFontVeryBig("sans-serif", 18);
CFontDesc gFontBig("sans-serif", 14);
CFontDesc gFont("sans-serif", 12);
CFontDesc gFontSmall("sans-serif", 11);
CFontDesc gFontSmaller("sans-serif", 10);
CFontDesc gFontVerySmall("sans-serif", 9);
} // namespace

// These point at the file-local descriptors above, so they stay valid for the whole life of the
// program.
const CFontRef kSystemFont = &gSystemFont;
const CFontRef kNormalFontVeryBig = &gFontVeryBig;
const CFontRef kNormalFontBig = &gFontBig;
const CFontRef kNormalFont = &gFont;
const CFontRef kNormalFontSmall = &gFontSmall;
const CFontRef kNormalFontSmaller = &gFontSmaller;
const CFontRef kNormalFontVerySmall = &gFontVerySmall;

const CLineStyle kLineSolid(false);
const CLineStyle kLineOnOffDash(true);

// ---------------------------------------------------------------------------------------------
CDrawContext::CDrawContext(const CRect& surface) : surfaceRect(surface)
{
    // The clip starts as the whole surface in device coordinates, and no font is ever null.
    current.clip = surfaceRect;
    current.font = kNormalFont;
}

void CDrawContext::setFont(const CFontRef font, const CCoord& size, const int32_t& style)
{
    current.font = font ? font : kNormalFont;
    // A size of zero or less, or a negative style, means "take it from the font"; for example
    // setFont(kNormalFontBig, 0, -1) gives size 14 and that font's own style.
    current.fontSize = size > 0 ? size : current.font->getSize();
    current.fontStyle = style >= 0 ? style : current.font->getStyle();
}

// Adds the current translation; with translation (10, 5), the local rect (2, 3, 6, 7) becomes (12,
// 8, 16, 12).
CRect CDrawContext::toDevice(const CRect& r) const
{
    CRect d(r);
    d.offset(current.translation);
    return d;
}

CPoint CDrawContext::toDevice(const CPoint& p) const { return p + current.translation; }

void CDrawContext::setClipRect(const CRect& clip)
{
    // The clip is stored in device coordinates and bounded to the surface, so it can never reach
    // outside the image; a flipped rect is normalized first.
    current.clip = toDevice(clip);
    current.clip.normalize();
    current.clip.bound(surfaceRect);
}

CRect& CDrawContext::getClipRect(CRect& clip) const
{
    clip = current.clip;
    // Undoes the current translation, so the result is local to whatever translation is active
    // now, not to the one in force when the clip was set.
    clip.offset(-current.translation.x, -current.translation.y);
    return clip;
}

void CDrawContext::resetClipRect() { current.clip = surfaceRect; }

void CDrawContext::pushTranslation(const CPoint& offset)
{
    // Translations accumulate: pushing (10, 0) and then (5, 5) gives (15, 5), and each pop
    // restores the previous sum exactly.
    translationStack.push_back(current.translation);
    current.translation += offset;
}

void CDrawContext::popTranslation()
{
    // Extra pops are ignored rather than reading an empty stack.
    if (translationStack.empty())
        return;
    current.translation = translationStack.back();
    translationStack.pop_back();
}

// Copies the whole current state, translation and clip included; this stack is separate from the
// translation stack.
void CDrawContext::saveGlobalState() { stateStack.push_back(current); }

void CDrawContext::restoreGlobalState()
{
    if (stateStack.empty())
        return;
    current = stateStack.back();
    stateStack.pop_back();
}

// ---------------------------------------------------------------------------------------------
CCairoDrawContext::CCairoDrawContext(int32_t width, int32_t height)
    : CDrawContext(CRect(0, 0, std::max(0, std::min(width, CBitmap::kMaxSize)),
                         std::max(0, std::min(height, CBitmap::kMaxSize))))
{
    // The size was clamped to the range 0 to CBitmap::kMaxSize, so a width of -5 becomes 0.
    const CRect& r = getSurfaceRect();
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(r.getWidth()),
                                         static_cast<int>(r.getHeight()));
    // On failure the surface pointer is reset and no Cairo context is created; draw methods then
    // return at once because cr is null.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        surface = nullptr;
        return;
    }
    cr = cairo_create(surface);
}

// Releases the Cairo context before the surface it draws on.
CCairoDrawContext::~CCairoDrawContext()
{
    if (cr)
        cairo_destroy(cr);
    if (surface)
        cairo_surface_destroy(surface);
}

void CCairoDrawContext::clear(const CColor& color)
{
    if (!cr)
        return;
    cairo_save(cr);
    // The SOURCE operator replaces each pixel, alpha included, instead of blending; no begin() is
    // called, so the clip and translation do not apply and the whole surface is set.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.red / 255., color.green / 255., color.blue / 255.,
                          color.alpha / 255.);
    cairo_paint(cr);
    cairo_restore(cr);
}

CColor CCairoDrawContext::getPixel(int32_t x, int32_t y)
{
    // Coordinates are device pixels; translation and clip are not applied, and any point outside
    // the surface gives transparent.
    if (!surface || x < 0 || y < 0 || x >= getSurfaceRect().getWidth() ||
        y >= getSurfaceRect().getHeight())
        return kTransparentCColor;
    // The flush makes Cairo write pending drawing into memory before it is read.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t px;
    // ARGB32 stores each pixel as a native-endian 32-bit word with alpha in the top byte; memcpy
    // reads it without assuming alignment.
    std::memcpy(&px, data + y * stride + x * 4, 4);
    const uint32_t a = px >> 24;
    auto unpremultiply = [a](uint32_t c) -> uint8_t {
        // Colours are premultiplied, so each channel is divided by alpha with rounding: a = 128
        // and a stored 64 give (64*255 + 64) / 128 = 128; zero alpha gives transparent black.
        return a == 0 ? 0 : static_cast<uint8_t>((c * 255 + a / 2) / a);
    };
    return CColor(unpremultiply((px >> 16) & 0xff), unpremultiply((px >> 8) & 0xff),
                  unpremultiply(px & 0xff), static_cast<uint8_t>(a));
}

bool CCairoDrawContext::writePNG(const char* path)
{
    if (!surface || !path)
        return false;
    // Flushed first, so the file holds all drawing done so far.
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}

void CCairoDrawContext::begin()
{
    // begin() does not check cr itself; every caller checks it first.
    cairo_save(cr);
    const CRect& c = current.clip;
    // The clip is set before the translation, so it stays in device coordinates while the path
    // coordinates that follow are local.
    cairo_rectangle(cr, c.left, c.top, c.getWidth(), c.getHeight());
    cairo_clip(cr);
    cairo_translate(cr, current.translation.x, current.translation.y);
    cairo_set_antialias(cr, current.drawMode.modeIgnoringIntegralMode() == kAntiAliasing
                                ? CAIRO_ANTIALIAS_DEFAULT
                                : CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, current.lineWidth);
    // The dash turns on and off in steps as long as the line is wide.
    if (current.lineStyle.isDashed()) {
        const double dash[] = {current.lineWidth, current.lineWidth};
        cairo_set_dash(cr, dash, 2, 0);
    }
}

void CCairoDrawContext::end() { cairo_restore(cr); }

void CCairoDrawContext::setSourceColor(const CColor& color)
{
    // The global alpha scales the colour's own alpha, for example 128/255 at global alpha 0.5
    // gives about 0.25.
    cairo_set_source_rgba(cr, color.red / 255., color.green / 255., color.blue / 255.,
                          color.alpha / 255. * current.globalAlpha);
}

void CCairoDrawContext::finishPath(CDrawStyle style)
{
    if (style == kDrawFilled || style == kDrawFilledAndStroked) {
        setSourceColor(current.fillColor);
        // fill_preserve keeps the path so that the stroke can follow on the same shape.
        if (style == kDrawFilledAndStroked)
            cairo_fill_preserve(cr);
        else
            cairo_fill(cr);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked) {
        setSourceColor(current.frameColor);
        cairo_stroke(cr);
    }
    // Cairo's save and restore do not reset the current path, so it is cleared here or it would
    // join the next shape.
    cairo_new_path(cr);
}

// Odd line widths are drawn on pixel centres, so that a 1-pixel line covers exactly one row.
static double strokeAlign(CCoord lineWidth)
{
    // Widths are rounded first: 1.4 rounds to 1 and gets 0.5, while 2 gets 0.
    return (static_cast<int>(std::lround(lineWidth)) % 2) ? 0.5 : 0.;
}

void CCairoDrawContext::drawLine(const CPoint& start, const CPoint& end)
{
    if (!cr)
        return;
    begin();
    const double a = strokeAlign(current.lineWidth);
    cairo_move_to(cr, start.x + a, start.y + a);
    cairo_line_to(cr, end.x + a, end.y + a);
    finishPath(kDrawStroked);
    this->end();
}

void CCairoDrawContext::drawRect(const CRect& rect, const CDrawStyle drawStyle)
{
    if (!cr)
        return;
    begin();
    CRect r(rect);
    r.normalize();
    if (drawStyle == kDrawStroked) {
        const double a = strokeAlign(current.lineWidth);
        // The stroked outline is inset by the same half pixel on each side; a 10×10 rect at width
        // 1 becomes (0.5, 0.5, 9, 9), whose stroke covers pixel columns 0 through 9.
        cairo_rectangle(cr, r.left + a, r.top + a, r.getWidth() - 2 * a, r.getHeight() - 2 * a);
    } else {
        cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    }
    finishPath(drawStyle);
    end();
}

void CCairoDrawContext::drawRoundRect(const CRect& rect, CCoord radius, const CDrawStyle drawStyle)
{
    if (!cr)
        return;
    CRect r(rect);
    r.normalize();
    // The radius is clamped to half the shorter side and to no less than zero: a 20×10 rect with
    // radius 8 uses 5.
    const double rad = std::max(0., std::min(radius, std::min(r.getWidth(), r.getHeight()) / 2));
    begin();
    // A new sub-path keeps the first arc from drawing a line from a point left over earlier; the
    // four arcs then run clockwise from the top right.
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.right - rad, r.top + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr, r.right - rad, r.bottom - rad, rad, 0, M_PI / 2);
    cairo_arc(cr, r.left + rad, r.bottom - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr, r.left + rad, r.top + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    finishPath(drawStyle);
    end();
}

void CCairoDrawContext::drawEllipse(const CRect& rect, const CDrawStyle drawStyle)
{
    if (!cr)
        return;
    CRect r(rect);
    r.normalize();
    // A zero width or height would scale Cairo's matrix by zero, which leaves it singular, so
    // nothing is drawn.
    if (r.getWidth() <= 0 || r.getHeight() <= 0)
        return;
    begin();
    // The scale is undone before the path is finished, so the stroke has the real line width
    // rather than one stretched into an ellipse.
    cairo_save(cr);
    cairo_translate(cr, r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
    cairo_scale(cr, r.getWidth() / 2, r.getHeight() / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    finishPath(drawStyle);
    end();
}

void CCairoDrawContext::drawPolygon(const PointList& points, const CDrawStyle drawStyle)
{
    if (!cr || points.empty())
        return;
    begin();
    // The path is not closed: a stroked polygon is closed only if the last point repeats the
    // first, while a fill closes it implicitly.
    cairo_move_to(cr, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        cairo_line_to(cr, points[i].x, points[i].y);
    finishPath(drawStyle);
    end();
}

void CCairoDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset,
                                   float alpha)
{
    if (!cr || !bitmap || !bitmap->getSurface())
        return;
    CRect r(dest);
    r.normalize();
    begin();
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_clip(cr);
    // The source is shifted so that the point offset of the bitmap lands on the top left of dest:
    // with dest.left 10 and offset.x 4, bitmap column 4 is drawn at x 10.
    cairo_set_source_surface(cr, bitmap->getSurface(), r.left - offset.x, r.top - offset.y);
    // The call's alpha and the global alpha multiply.
    cairo_paint_with_alpha(cr, alpha * current.globalAlpha);
    end();
}

void CCairoDrawContext::selectFont()
{
    const CFontRef font = current.font ? current.font : kNormalFont;
    cairo_select_font_face(cr, font->getName(),
                           (current.fontStyle & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC
                                                              : CAIRO_FONT_SLANT_NORMAL,
                           (current.fontStyle & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD
                                                            : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, current.fontSize);
}

void CCairoDrawContext::drawString(UTF8StringPtr string, const CRect& rect,
                                   const CHoriTxtAlign hAlign, bool antialias)
{
    if (!cr || !string || !*string)
        return;
    begin();
    CRect r(rect);
    r.normalize();
    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
    cairo_clip(cr);
    selectFont();
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options,
                                     antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // Font options are part of the Cairo state that end() restores, so this antialiasing setting
    // holds only for this string.
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, string, &ext);
    cairo_font_extents_t fext;
    cairo_font_extents(cr, &fext);
    double x = r.left;
    if (hAlign == kCenterText)
        x = r.left + (r.getWidth() - ext.x_advance) / 2;
    else if (hAlign == kRightText)
        x = r.right - ext.x_advance;
    // Centres the baseline vertically: top 0, height 20, ascent 10 and descent 2 give y = 14; the
    // rounding puts glyphs on whole pixels.
    const double y = r.top + (r.getHeight() + fext.ascent - fext.descent) / 2;
    cairo_move_to(cr, std::round(x), std::round(y));
    setSourceColor(current.fontColor);
    cairo_show_text(cr, string);
    cairo_new_path(cr);
    end();
}

CCoord CCairoDrawContext::getStringWidth(UTF8StringPtr string)
{
    if (!cr || !string)
        return 0;
    // The save and restore keep this font selection from staying on the context; measuring ignores
    // the clip and the translation.
    cairo_save(cr);
    selectFont();
    cairo_text_extents_t ext;
    cairo_text_extents(cr, string, &ext);
    cairo_restore(cr);
    return ext.x_advance;
}

// ---------------------------------------------------------------------------------------------
CRecordingDrawContext::CRecordingDrawContext(const CRect& surface) : CDrawContext(surface) {}

CRecordingDrawContext::Op CRecordingDrawContext::make(const char* kind, const CRect& deviceRect,
                                                      CDrawStyle style) const
{
    // A snapshot of the state at call time, so later state changes do not alter recorded ops; the
    // clip is already in device coordinates.
    Op op;
    op.kind = kind;
    op.rect = deviceRect;
    op.style = style;
    op.frameColor = current.frameColor;
    op.fillColor = current.fillColor;
    op.fontColor = current.fontColor;
    op.lineWidth = current.lineWidth;
    op.drawMode = current.drawMode;
    op.lineStyle = current.lineStyle;
    op.clip = current.clip;
    return op;
}

void CRecordingDrawContext::drawLine(const CPoint& start, const CPoint& end)
{
    // The rect is built from the device start and the difference end − start, which may be
    // negative; the exact endpoints are kept in points.
    Op op = make("line", CRect(toDevice(start), CPoint(end.x - start.x, end.y - start.y)),
                 kDrawStroked);
    op.points = {toDevice(start), toDevice(end)};
    ops.push_back(op);
}

void CRecordingDrawContext::drawRect(const CRect& rect, const CDrawStyle drawStyle)
{
    ops.push_back(make("rect", toDevice(rect), drawStyle));
}

void CRecordingDrawContext::drawRoundRect(const CRect& rect, CCoord radius,
                                          const CDrawStyle drawStyle)
{
    Op op = make("roundrect", toDevice(rect), drawStyle);
    op.radius = radius;
    ops.push_back(op);
}

void CRecordingDrawContext::drawEllipse(const CRect& rect, const CDrawStyle drawStyle)
{
    ops.push_back(make("ellipse", toDevice(rect), drawStyle));
}

void CRecordingDrawContext::drawPolygon(const PointList& points, const CDrawStyle drawStyle)
{
    // A polygon has no rect; its translated points carry the whole shape.
    Op op = make("polygon", CRect(), drawStyle);
    for (const CPoint& p : points)
        op.points.push_back(toDevice(p));
    ops.push_back(op);
}

void CRecordingDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset,
                                       float alpha)
{
    Op op = make("bitmap", toDevice(dest), kDrawFilled);
    op.bitmap = bitmap;
    // The offset stays as given, because it is measured inside the bitmap and not on the surface.
    op.offset = offset;
    op.alpha = alpha;
    ops.push_back(op);
}

void CRecordingDrawContext::drawString(UTF8StringPtr string, const CRect& rect,
                                       const CHoriTxtAlign /*hAlign*/, bool /*antialias*/)
{
    // Alignment and antialiasing are not recorded, and a null string is stored as empty.
    Op op = make("string", toDevice(rect), kDrawFilled);
    op.text = string ? string : "";
    ops.push_back(op);
}

CCoord CRecordingDrawContext::getStringWidth(UTF8StringPtr string)
{
    // A fixed 7 units per byte, so "abc" measures 21; multi-byte UTF-8 characters count once per
    // byte.
    return string ? 7. * static_cast<CCoord>(std::strlen(string)) : 0.;
}

} // namespace VSTGUI
