// The one place that names the product class: everything else sees a CPlugIn.
#pragma once

class CPlugIn;

class CSorbelPluginFactory
{
public:
    // A new product object; the caller owns it. Called on: main thread.
    static CPlugIn* getSorbelPlugIn();
};
