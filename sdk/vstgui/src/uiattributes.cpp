/*
 * Reads named string attributes as typed values. Each getter looks up the text and returns false,
 * leaving its output untouched, when the name is missing or the text does not parse in full. The
 * number parsers accept leading blanks, trailing spaces or tabs only, and finite in-range values.
 */
#include "vstgui/uidescription/uiattributes.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace VSTGUI {

const std::string* UIAttributes::getAttributeValue(const std::string& name) const
{
    auto it = values.find(name);
    return it == values.end() ? nullptr : &it->second;
}

bool parseDouble(const std::string& text, double& out)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    // strtod skips leading whitespace; "1.5\t" parses, while "1.5px" and "inf" are refused.
    const double v = std::strtod(s, &end);
    if (end == s || errno == ERANGE || !std::isfinite(v))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    out = v;
    return true;
}

bool parseInteger(const std::string& text, int32_t& out)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    // The explicit range test refuses values that fit a long but not int32_t.
    if (end == s || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool parsePoint(const std::string& text, CPoint& out)
{
    // Splits at the first comma: "10, 20" gives (10, 20) because the second part's leading space
    // is skipped, and "10;20" fails.
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    double x = 0, y = 0;
    if (!parseDouble(text.substr(0, comma), x) || !parseDouble(text.substr(comma + 1), y))
        return false;
    out(x, y);
    return true;
}

bool UIAttributes::getPointAttribute(const std::string& name, CPoint& p) const
{
    const std::string* v = getAttributeValue(name);
    return v && parsePoint(*v, p);
}

bool UIAttributes::getBooleanAttribute(const std::string& name, bool& b) const
{
    const std::string* v = getAttributeValue(name);
    // Only the exact texts "true" and "false" are accepted; "True" or "1" fail and leave b
    // unchanged.
    if (!v || (*v != "true" && *v != "false"))
        return false;
    b = *v == "true";
    return true;
}

bool UIAttributes::getIntegerAttribute(const std::string& name, int32_t& i) const
{
    const std::string* v = getAttributeValue(name);
    return v && parseInteger(*v, i);
}

bool UIAttributes::getDoubleAttribute(const std::string& name, double& d) const
{
    const std::string* v = getAttributeValue(name);
    return v && parseDouble(*v, d);
}

} // namespace VSTGUI
