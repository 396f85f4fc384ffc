// The Processor in process: its SDK identity, the module entry, the factory's class id bytes,
// the list splitting and the value mappings between host and plug-in.
#include "VSTProcessor.h"

#include "vst3/moduleentry.h"
#include "vst3/pluginfactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Steinberg::Vst::Vodu2VST3::Processor;

// createInstance is given no context here. The class checks show that with base classes included
// the processor counts as a SingleComponentEffect, but not without them.
TEST(Processor, SdkIdentity)
{
    FUnknown* unknown = Processor::createInstance(nullptr);
    auto* proc = FCast<Processor>(static_cast<IAudioProcessor*>(unknown));
    ASSERT_TRUE(proc);
    EXPECT_STREQ(Processor::getFClassID(), "Processor");
    EXPECT_STREQ(proc->isA(), "Processor");
    EXPECT_TRUE(proc->isA("Processor"));
    EXPECT_TRUE(proc->isTypeOf("Processor", false));
    EXPECT_FALSE(proc->isTypeOf("SingleComponentEffect", false));
    EXPECT_TRUE(proc->isTypeOf("SingleComponentEffect", true));
    EXPECT_FALSE(proc->isTypeOf("Elsewhere", true));
    // The new object's one reference is the caller's.
    EXPECT_EQ(unknown->addRef(), 2u);
    EXPECT_EQ(unknown->release(), 1u);
    unknown->release();
}

// GetPluginFactory returns the same object twice, so this test releases twice. After that, the
// global factory pointer is null.
TEST(Processor, FactoryRegistersTheClassIdMostSignificantByteFirst)
{
    IPluginFactory* factory = GetPluginFactory();
    ASSERT_TRUE(factory);
    EXPECT_EQ(GetPluginFactory(), factory);
    PClassInfo info{};
    ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
    uint32 w[4];
    Processor::cid.to4Int(w[0], w[1], w[2], w[3]);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<uint8_t>(info.cid[i]), (w[i / 4] >> (24 - 8 * (i % 4))) & 0xFF);
    factory->release();
    factory->release();
    EXPECT_EQ(gPluginFactory, nullptr);
}

TEST(Processor, ModuleEntryRecordsTheModulePath)
{
    // Cleared so the check below proves ModuleEntry wrote the path.
    gPath[0] = '\0';
    ASSERT_TRUE(ModuleEntry(nullptr));
    // Outside a bundle layout the shared object (here: this program) is its own path.
    char self[PATH_MAX];
    // Resolving /proc/self/exe ties this check to Linux.
    ASSERT_TRUE(realpath("/proc/self/exe", self));
    EXPECT_STREQ(gPath, self);
    EXPECT_TRUE(bundleEntry(nullptr));
    EXPECT_TRUE(bundleExit());
    EXPECT_TRUE(ModuleExit());
    // Entries and exits are counted. With the count back at zero, a further exit returns false.
    EXPECT_FALSE(ModuleExit());
}

TEST(Processor, ModuleEntryKeepsTheFirstHandleUntilTheLastExit)
{
    int first = 0, second = 0;
    // Relies on every earlier entry having been matched by an exit.
    ASSERT_EQ(moduleHandle, nullptr);
    ASSERT_TRUE(ModuleEntry(&first));
    EXPECT_EQ(moduleHandle, &first);
    ASSERT_TRUE(bundleEntry(&second)); // a second entry keeps the first handle
    EXPECT_EQ(moduleHandle, &first);
    EXPECT_TRUE(bundleExit());
    EXPECT_EQ(moduleHandle, &first);
    EXPECT_TRUE(ModuleExit());
    EXPECT_EQ(moduleHandle, nullptr);
    ASSERT_TRUE(bundleEntry(&second));
    EXPECT_EQ(moduleHandle, &second);
    EXPECT_TRUE(bundleExit());
    EXPECT_EQ(moduleHandle, nullptr);
}

// The path is cut to the bundle directory only for the layout name.vst3/Contents/arch/file. Any
// other shape comes back unchanged: a folder not named .vst3, a path with no Contents, a
// root-level Contents, a bare file name or an empty string.
TEST(Processor, BundlePathOfTheModule)
{
    EXPECT_EQ(bundlePathOfModule("/home/u/.vst3/Vellicor.vst3/Contents/x86_64-linux/Vellicor.so"),
              "/home/u/.vst3/Vellicor.vst3");
    EXPECT_EQ(bundlePathOfModule("/opt/fx/Vellicor.so"), "/opt/fx/Vellicor.so");
    EXPECT_EQ(bundlePathOfModule("/a/Other/x86_64-linux/Vellicor.so"),
              "/a/Other/x86_64-linux/Vellicor.so");
    EXPECT_EQ(bundlePathOfModule("/Contents/x/V.so"), "/Contents/x/V.so");
    EXPECT_EQ(bundlePathOfModule("V.so"), "V.so");
    EXPECT_EQ(bundlePathOfModule(""), "");
}

// getEnumString splits a comma list and returns a new[] copy of the entry, which the caller
// deletes, or null when there is no such entry. Spaces are kept. A trailing comma yields an empty
// last entry. The SWITCH_ prefix is dropped in the SWITCH_OFF,SWITCH_ON list but kept for
// SWITCH_ONE.
TEST(Processor, ListEntries)
{
    struct Case
    {
        const char* list;
        int index;
        const char* entry; // null: no such entry
    } cases[] = {
        {"NoCab,Cab1,Cab2,Cab3,Cab4,Cab5", 0, "NoCab"},
        {"NoCab,Cab1,Cab2,Cab3,Cab4,Cab5", 5, "Cab5"},
        {"NoCab,Cab1,Cab2,Cab3,Cab4,Cab5", 6, nullptr},
        {"SWITCH_OFF,SWITCH_ON", 0, "OFF"},
        {"SWITCH_OFF,SWITCH_ON", 1, "ON"},
        {"SWITCH_ONE,x", 0, "SWITCH_ONE"},
        {"a, b", 1, " b"},
        {"", 0, ""},
        {"", 1, nullptr},
        {"a,b,", 2, ""},
        {"a,b,", 3, nullptr},
        {"a", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " #" + std::to_string(c.index));
        std::unique_ptr<char[]> entry(Processor::getEnumString(c.list, c.index));
        if (c.entry) {
            ASSERT_TRUE(entry);
            EXPECT_STREQ(entry.get(), c.entry);
        } else {
            EXPECT_FALSE(entry);
        }
    }
    EXPECT_EQ(Processor::getEnumString(nullptr, 0), nullptr);
}

// The log mapping is log10(1 + 9x), which sends 0 to 0 and 1 to 1. calcLogParameter undoes it to
// within 1e-6.
TEST(Processor, ValueMappings)
{
    // Host 0.5 on a log control reaches the plug-in as log10(5.5).
    EXPECT_NEAR(Processor::calcLogPluginValue(0.5f), 0.7403627f, 1e-7);
    EXPECT_EQ(Processor::calcLogPluginValue(0.f), 0.f);
    EXPECT_NEAR(Processor::calcLogPluginValue(1.f), 1.f, 1e-7);
    for (float x : {0.f, 0.1f, 0.5f, 0.9f, 1.f})
        EXPECT_NEAR(Processor::calcLogParameter(Processor::calcLogPluginValue(x)), x, 1e-6);

    CUICtrl drive;
    drive.lowLimit = 1.f;
    drive.highLimit = 60.f;
    drive.valueType = kValueFloat;
    drive.voltOctave = true;
    // 0.5 is half the octaves from 1 to 60: 7.745, linear (7.745 - 1) / 59.
    const float linear = Processor::calcVoltOctavePluginValue(0.5f, &drive);
    EXPECT_NEAR(1.f + linear * 59.f, 7.745f, 1e-3);
    float host = 0.f;
    // Going back, the plain value gives its linear position 6.745 / 59 as the result and writes
    // the host value, about 0.5, into host.
    EXPECT_NEAR(Processor::getNormalizedSorbelVariable(7.745f, &drive, host), 6.745f / 59.f, 1e-6);
    EXPECT_NEAR(host, 0.5f, 1e-4);
}
