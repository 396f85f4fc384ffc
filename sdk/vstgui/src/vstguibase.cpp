/*
 * Gives CBaseObject its reference release and a default notify that handles no message, and gives
 * CRect intersection and union.
 */
#include "vstgui/lib/vstguibase.h"

#include <algorithm>

namespace VSTGUI {

void CBaseObject::forget()
{
    // The object deletes itself when the last reference is given up.
    if (--nbReference == 0)
        delete this;
}

CMessageResult CBaseObject::notify(CBaseObject* /*sender*/, IdStringPtr /*message*/)
{
    return kMessageUnknown;
}

CRect& CRect::bound(const CRect& r)
{
    left = std::max(left, r.left);
    top = std::max(top, r.top);
    right = std::min(right, r.right);
    bottom = std::min(bottom, r.bottom);
    // Disjoint rects collapse to an empty rect. For example, (0,0,10,10) bound to (20,0,30,10)
    // gives (20,0,20,10).
    if (right < left)
        right = left;
    if (bottom < top)
        bottom = top;
    return *this;
}

CRect& CRect::unite(const CRect& r)
{
    // An empty rect never stretches the union, and uniting into an empty rect takes the other rect
    // whole.
    if (r.isEmpty())
        return *this;
    if (isEmpty())
        return *this = r;
    left = std::min(left, r.left);
    top = std::min(top, r.top);
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
    return *this;
}

} // namespace VSTGUI
