// The reference counting of every SDK object (FUnknownPrivate::atomicAdd, which the counting
// macros and FObject call) as one atomic read-modify-write that answers the count it produced.
// The SDK's own Linux version adds atomically and then reads the count a second time, so two
// threads releasing at once can both read zero and both delete the object. The SDK source keeps
// its definition under another name (see CMakeLists.txt): a second definition of this name
// would not link.
#include "pluginterfaces/base/funknown.h"

namespace Steinberg {
namespace FUnknownPrivate {

int32 PLUGIN_API atomicAdd(int32& value, int32 amount)
{
    return __atomic_add_fetch(&value, amount, __ATOMIC_ACQ_REL);
}

} // namespace FUnknownPrivate
} // namespace Steinberg
