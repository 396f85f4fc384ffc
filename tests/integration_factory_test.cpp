// The bundle's doors, through its exported entry points: the factory, its one class and the
// instances it makes.
#include "integration_support.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

using namespace Steinberg;
using namespace Steinberg::Vst;
using vlk::test::loadBundle;

// The factory's record and its single class's record are checked field by field as the module's
// helper returns them, as narrow strings and plain numbers.
TEST(BundleFactory, FactoryAndClassInformation)
{
    auto module = loadBundle();
    ASSERT_TRUE(module);
    vlk::host::FactoryInfo f = module->factoryInfo();
    EXPECT_EQ(f.vendor, "Harnwick");
    EXPECT_EQ(f.url, "");
    EXPECT_EQ(f.email, "");
    EXPECT_EQ(f.flags, PFactoryInfo::kUnicode);

    std::vector<vlk::host::ClassInfo> classes = module->classes();
    // Asserting a size of 1 stops the test before classes[0] is read from an empty list.
    ASSERT_EQ(classes.size(), 1u);
    const vlk::host::ClassInfo& c = classes[0];
    EXPECT_EQ(c.category, "Audio Module Class");
    EXPECT_EQ(c.subCategories, "Fx");
    EXPECT_EQ(c.name, "Vellicor");
    EXPECT_EQ(c.version, "1.1.1.0");
    EXPECT_EQ(c.sdkVersion, "VST 3.6.7");
    EXPECT_EQ(c.vendor, "");
    EXPECT_EQ(c.cardinality, PClassInfo::kManyInstances);
    EXPECT_EQ(c.classFlags, 0u);

    // The Unicode answer (what a host reads when the factory says kUnicode) says the same.
    FUnknownPtr<IPluginFactory3> f3(module->factory());
    // FUnknownPtr queries the factory for IPluginFactory3, so f3 is null and the test stops here
    // if the factory lacks that interface.
    ASSERT_TRUE(f3);
    PClassInfoW w{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &w), kResultOk);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.name)), u"Vellicor");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.version)), u"1.1.1.0");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(w.sdkVersion)), u"VST 3.6.7");
    // The Unicode record must name the same class as the narrow listing, compared over all
    // sizeof(TUID) bytes of the id.
    EXPECT_EQ(0, std::memcmp(w.cid, c.cid, sizeof(TUID)));
    // Index 1 is one past the only class, so the query must fail.
    EXPECT_NE(f3->getClassInfoUnicode(1, &w), kResultOk);
}

TEST(BundleFactory, OneFactoryPerModuleWithCountedReferences)
{
    auto first = loadBundle();
    auto second = loadBundle();
    ASSERT_TRUE(first && second);
    IPluginFactory* f = first->factory();
    // Both loads hand back the same factory pointer, so the two modules share one factory and each
    // holds a reference to it.
    EXPECT_EQ(f, second->factory());
    EXPECT_EQ(f->countClasses(), 1);
    // Two holders; one more reference gives three.
    EXPECT_EQ(f->addRef(), 3u);
    // Releasing the added reference brings the count back to the two holders, which still release
    // theirs when they go out of scope.
    EXPECT_EQ(f->release(), 2u);
}

TEST(BundleFactory, CreatesIndependentSingleComponentInstances)
{
    auto module = loadBundle();
    ASSERT_TRUE(module);
    IPluginFactory* f = module->factory();
    TUID cid;
    ASSERT_FALSE(module->classes().empty());
    std::memcpy(cid, module->classes()[0].cid, sizeof(TUID));

    void* a = nullptr;
    void* b = nullptr;
    // Each createInstance call hands back a new object with one reference owned by the caller,
    // which is released below.
    ASSERT_EQ(f->createInstance(cid, IAudioProcessor::iid, &a), kResultOk);
    ASSERT_EQ(f->createInstance(cid, IComponent::iid, &b), kResultOk);
    auto* proc = static_cast<IAudioProcessor*>(a);
    auto* comp = static_cast<IComponent*>(b);
    FUnknownPtr<IComponent> procAsComponent(proc);
    // The processor's IComponent view differs from comp, so the two calls made two separate
    // instances rather than one shared object.
    EXPECT_NE(procAsComponent.get(), comp);
    // Processor and controller are one object.
    FUnknownPtr<IEditController> ctrl(comp);
    EXPECT_TRUE(ctrl);
    TUID controllerId{};
    // No separate controller class is reported, because the component itself answers
    // IEditController.
    EXPECT_NE(comp->getControllerClassId(controllerId), kResultOk);
    proc->release();
    comp->release();

    // The id 1, 2, 3 followed by zero bytes matches no class. The output starts as a non-null
    // value so the check below shows that the failed call cleared it.
    TUID unknown = {1, 2, 3};
    void* none = reinterpret_cast<void*>(1);
    EXPECT_NE(f->createInstance(unknown, IComponent::iid, &none), kResultOk);
    EXPECT_EQ(none, nullptr);
}

TEST(BundleFactory, ExportsOnlyItsEntryPoints)
{
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so dlsym below sees only
    // what this handle exports.
    void* handle = dlopen((std::string(VLK_BUNDLE_DIR) + "/Contents/x86_64-linux/Vellicor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    for (const char* name : {"GetPluginFactory", "ModuleEntry", "ModuleExit", "bundleEntry",
                             "bundleExit"})
        EXPECT_TRUE(dlsym(handle, name)) << name;
    // Internal names, including a class-id symbol, must not be visible from outside the library.
    EXPECT_FALSE(dlsym(handle, "InitModule"));
    EXPECT_FALSE(dlsym(handle, "gPluginFactory"));
    EXPECT_FALSE(dlsym(handle, "_ZN9Steinberg3Vst9Vodu2VST39Processor3cidE"));
    // Exit without entry is refused; entry and exit pair up.
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "bundleEntry"));
    auto exitProc = reinterpret_cast<bool (*)()>(dlsym(handle, "bundleExit"));
    // Called before bundleEntry, bundleExit returns false; after one entry it returns true.
    EXPECT_FALSE(exitProc());
    EXPECT_TRUE(entry(handle));
    EXPECT_TRUE(exitProc());
    dlclose(handle);
}

TEST(BundleFactory, BundleCarriesItsResources)
{
    // The bundle holds the description file and every file of resources/, byte for byte.
    const std::string source = std::string(VLK_SOURCE_DIR) + "/resources";
    const std::string bundled = std::string(VLK_BUNDLE_DIR) + "/Contents/Resources";
    // read returns false when the file cannot be opened and otherwise fills bytes with the whole
    // file, read in binary mode so the bytes are compared unchanged.
    const auto read = [](const std::string& path, std::string& bytes) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    };
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source)) {
        const std::string name = entry.path().filename().string();
        std::string original, copy;
        ASSERT_TRUE(read(entry.path().string(), original));
        EXPECT_TRUE(read(bundled + "/" + name, copy) && copy == original)
            << name << " is missing from the bundle or differs";
        ++files;
    }
    // At least two files must have been found and compared.
    EXPECT_GE(files, 2);

    // Every file the description names is there.
    std::string description;
    ASSERT_TRUE(read(bundled + "/Sorbel.uidesc", description));
    ASSERT_FALSE(description.empty());
    // Group 1 captures the text inside path="...", so path="knob.png" yields knob.png, looked up
    // relative to Contents/Resources.
    const std::regex path("path=\"([^\"]+)\"");
    int named = 0;
    for (auto it = std::sregex_iterator(description.begin(), description.end(), path);
         it != std::sregex_iterator(); ++it, ++named) {
        struct stat st {};
        // stat returns 0 only when the named file exists in the bundle.
        EXPECT_EQ(stat((bundled + "/" + (*it)[1].str()).c_str(), &st), 0) << (*it)[1];
    }
    // The description must name at least one file, or the loop above would check nothing.
    EXPECT_GE(named, 1);
}
