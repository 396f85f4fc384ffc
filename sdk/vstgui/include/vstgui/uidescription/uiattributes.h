// The attributes of one element of a description file.
#pragma once

#include "vstgui/lib/vstguibase.h"

#include <map>
#include <string>

namespace VSTGUI {

class UIAttributes {
public:
    using Map = std::map<std::string, std::string>;
    using const_iterator = Map::const_iterator;

    bool hasAttribute(const std::string& name) const { return values.count(name) != 0; }
    // The attribute's text, or null when the element lacks it.
    const std::string* getAttributeValue(const std::string& name) const;
    void setAttribute(const std::string& name, const std::string& value) { values[name] = value; }
    void removeAttribute(const std::string& name) { values.erase(name); }

    // Typed readers: false (and the output unchanged) when the attribute is missing or does not
    // hold exactly that kind of value. Points are "x, y"; booleans "true" or "false".
    bool getPointAttribute(const std::string& name, CPoint& p) const;
    bool getBooleanAttribute(const std::string& name, bool& b) const;
    bool getIntegerAttribute(const std::string& name, int32_t& i) const;
    bool getDoubleAttribute(const std::string& name, double& d) const;

    size_t size() const { return values.size(); }
    const_iterator begin() const { return values.begin(); }
    const_iterator end() const { return values.end(); }

private:
    Map values;
};

// Strict number readers shared by the description code: the whole text must be the number
// (blanks around it allowed) and finite.
bool parseDouble(const std::string& text, double& out);
bool parseInteger(const std::string& text, int32_t& out);
// "x, y" (or "x,y") into a point.
bool parsePoint(const std::string& text, CPoint& out);

} // namespace VSTGUI
