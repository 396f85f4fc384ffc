/*
 * Creates the product object with new; the caller deletes it.
 */
#include "SorbelPluginFactory.h"

#include "VellicorClean.h"

CPlugIn* CSorbelPluginFactory::getSorbelPlugIn()
{
    return new CVellicorClean;
}
