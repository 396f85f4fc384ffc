// Basic types of the GUI layer: coordinates, points, rectangles, colours, mouse buttons, and the
// reference-counted base object that every view, bitmap and timer derives from.
#pragma once

#include <cstdint>
#include <utility>

namespace VSTGUI {

using std::int32_t;
using std::uint32_t;
using std::int16_t;
using std::uint8_t;
using CCoord = double;
using UTF8StringPtr = const char*;
using IdStringPtr = const char*;

class CBaseObject;

// Answer of CBaseObject::notify.
enum CMessageResult { kMessageUnknown = 0, kMessageNotified = 1 };

// Reference counting: an object starts with one reference; forget() deletes it at zero.
class IReference {
public:
    virtual ~IReference() = default;
    virtual void remember() = 0;
    virtual void forget() = 0;
    virtual int32_t getNbReference() const = 0;
};

class CBaseObject : public IReference {
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) : IReference() {}
    CBaseObject& operator=(const CBaseObject&) { return *this; }
    ~CBaseObject() override = default;

    void remember() override { ++nbReference; }
    void forget() override;
    int32_t getNbReference() const override { return nbReference; }

    // Message sent by timers and other broadcasters; the message pointer is compared by identity.
    virtual CMessageResult notify(CBaseObject* sender, IdStringPtr message);
    // A new object of the same class copied from this one; null for classes without a copy.
    virtual CBaseObject* newCopy() const { return nullptr; }

private:
    int32_t nbReference = 1;
};

// Gives a class the copy operation newCopy() of VSTGUI's class macros.
#define CLASS_METHOD(name, parent) \
    CBaseObject* newCopy() const override { return new name(*this); }

// Holds one reference to a reference-counted object.
template <class T>
class SharedPointer {
public:
    SharedPointer() = default;
    SharedPointer(T* p, bool remember = true) : ptr(p) { if (ptr && remember) ptr->remember(); }
    SharedPointer(const SharedPointer& o) : SharedPointer(o.ptr) {}
    SharedPointer(SharedPointer&& o) noexcept : ptr(o.ptr) { o.ptr = nullptr; }
    ~SharedPointer() { if (ptr) ptr->forget(); }
    SharedPointer& operator=(T* p) { reset(p, true); return *this; }
    SharedPointer& operator=(const SharedPointer& o) { reset(o.ptr, true); return *this; }
    SharedPointer& operator=(SharedPointer&& o) noexcept
    {
        if (this != &o) { reset(nullptr, false); ptr = o.ptr; o.ptr = nullptr; }
        return *this;
    }
    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    operator T*() const { return ptr; }
    explicit operator bool() const { return ptr != nullptr; }

private:
    void reset(T* p, bool remember)
    {
        if (p == ptr) return;
        if (p && remember) p->remember();
        T* old = ptr;
        ptr = p;
        if (old) old->forget();
    }
    T* ptr = nullptr;
};

// Replaces a counted pointer member: remembers the new object, forgets the old one.
template <class T>
void exchangeReference(T*& member, T* newObject)
{
    if (newObject)
        newObject->remember();
    if (member)
        member->forget();
    member = newObject;
}

// Adopts the creation reference of a new object.
template <class T>
SharedPointer<T> owned(T* p) { return SharedPointer<T>(p, false); }

struct CPoint {
    CCoord x = 0;
    CCoord y = 0;

    CPoint() = default;
    CPoint(CCoord x_, CCoord y_) : x(x_), y(y_) {}
    CPoint& operator()(CCoord x_, CCoord y_) { x = x_; y = y_; return *this; }
    CPoint& offset(CCoord dx, CCoord dy) { x += dx; y += dy; return *this; }
    CPoint& offset(const CPoint& p) { return offset(p.x, p.y); }
    CPoint operator+(const CPoint& p) const { return CPoint(x + p.x, y + p.y); }
    CPoint operator-(const CPoint& p) const { return CPoint(x - p.x, y - p.y); }
    CPoint& operator+=(const CPoint& p) { return offset(p); }
    CPoint& operator-=(const CPoint& p) { return offset(-p.x, -p.y); }
    bool operator==(const CPoint& p) const { return x == p.x && y == p.y; }
    bool operator!=(const CPoint& p) const { return !(*this == p); }
};

struct CRect {
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    CRect() = default;
    CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}
    CRect(const CPoint& origin, const CPoint& size)
        : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y) {}
    CRect& operator()(CCoord l, CCoord t, CCoord r, CCoord b)
    {
        left = l; top = t; right = r; bottom = b;
        return *this;
    }

    CCoord getWidth() const { return right - left; }
    CCoord getHeight() const { return bottom - top; }
    CRect& setWidth(CCoord w) { right = left + w; return *this; }
    CRect& setHeight(CCoord h) { bottom = top + h; return *this; }
    CPoint getTopLeft() const { return CPoint(left, top); }
    CPoint getBottomRight() const { return CPoint(right, bottom); }
    CPoint getSize() const { return CPoint(getWidth(), getHeight()); }
    CPoint getCenter() const { return CPoint(left + getWidth() / 2, top + getHeight() / 2); }
    CRect& setTopLeft(const CPoint& p) { left = p.x; top = p.y; return *this; }
    CRect& setSize(const CPoint& s) { return setWidth(s.x).setHeight(s.y); }

    CRect& offset(CCoord dx, CCoord dy) { left += dx; right += dx; top += dy; bottom += dy; return *this; }
    CRect& offset(const CPoint& p) { return offset(p.x, p.y); }
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    CRect& moveTo(const CPoint& p) { return moveTo(p.x, p.y); }
    CRect& inset(CCoord dx, CCoord dy) { left += dx; right -= dx; top += dy; bottom -= dy; return *this; }
    CRect& extend(CCoord dx, CCoord dy) { return inset(-dx, -dy); }
    CRect& normalize()
    {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
        return *this;
    }
    // Intersection with r; an empty result keeps left <= right and top <= bottom.
    CRect& bound(const CRect& r);
    CRect& unite(const CRect& r);
    bool isEmpty() const { return right <= left || bottom <= top; }
    // Edges included on the left and top, excluded on the right and bottom.
    bool pointInside(const CPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    bool rectOverlap(const CRect& r) const
    {
        return right > r.left && left < r.right && bottom > r.top && top < r.bottom;
    }
    bool operator==(const CRect& r) const
    {
        return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
    }
    bool operator!=(const CRect& r) const { return !(*this == r); }
};

struct CColor {
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    uint8_t alpha = 255;

    constexpr CColor() = default;
    constexpr CColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
        : red(r), green(g), blue(b), alpha(a) {}
    bool operator==(const CColor& c) const
    {
        return red == c.red && green == c.green && blue == c.blue && alpha == c.alpha;
    }
    bool operator!=(const CColor& c) const { return !(*this == c); }
};

inline constexpr CColor MakeCColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return CColor(r, g, b, a);
}

constexpr CColor kTransparentCColor(255, 255, 255, 0);
constexpr CColor kBlackCColor(0, 0, 0, 255);
constexpr CColor kWhiteCColor(255, 255, 255, 255);
constexpr CColor kGreyCColor(127, 127, 127, 255);
constexpr CColor kRedCColor(255, 0, 0, 255);
constexpr CColor kGreenCColor(0, 255, 0, 255);
constexpr CColor kBlueCColor(0, 0, 255, 255);
constexpr CColor kYellowCColor(255, 255, 0, 255);

// Mouse buttons and modifier keys.
enum CButton {
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7,
    kButton4 = 1 << 8,
    kButton5 = 1 << 9,
    kDoubleClick = 1 << 10,
};

struct CButtonState {
    CButtonState(int32_t s = 0) : state(s) {}
    int32_t getButtonState() const { return state & (kLButton | kMButton | kRButton | kButton4 | kButton5); }
    int32_t getModifierState() const { return state & (kShift | kControl | kAlt | kApple); }
    // The left button alone; modifier keys may be held.
    bool isLeftButton() const { return getButtonState() == kLButton; }
    bool isRightButton() const { return getButtonState() == kRButton; }
    bool isDoubleClick() const { return (state & kDoubleClick) != 0; }
    int32_t operator&(int32_t mask) const { return state & mask; }
    bool operator==(const CButtonState& b) const { return state == b.state; }
    bool operator!=(const CButtonState& b) const { return state != b.state; }
    operator int32_t() const { return state; }

    int32_t state;
};

enum CMouseEventResult {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
    kMouseMoveEventHandledButDontNeedMoreEvents = 4,
};

// Knob modes, as the editor answers getKnobMode().
enum CKnobMode { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };

// Horizontal text alignment.
enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };

// Key event handed to the focus view: a character (Unicode) or a virtual key, with modifiers.
struct VstKeyCode {
    int32_t character = 0;
    uint8_t virt = 0;
    uint8_t modifier = 0;
};

enum VirtualKey {
    VKEY_BACK = 1,
    VKEY_TAB = 2,
    VKEY_RETURN = 4,
    VKEY_ESCAPE = 7,
    VKEY_END = 9,
    VKEY_HOME = 10,
    VKEY_LEFT = 11,
    VKEY_UP = 12,
    VKEY_RIGHT = 13,
    VKEY_DOWN = 14,
    VKEY_ENTER = 19,
    VKEY_DELETE = 22,
};

// VstKeyCode::modifier bits.
enum VstModifierKey {
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

// Axis of a mouse-wheel turn.
enum CMouseWheelAxis { kMouseWheelAxisX = 0, kMouseWheelAxisY };

} // namespace VSTGUI
