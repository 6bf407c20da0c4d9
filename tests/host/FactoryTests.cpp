// Reads the module's VST3 factory directly through the SDK interfaces, as a host's scanner does.
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{
using GetFactory = Steinberg::IPluginFactory* (*)();

// The module binary inside the bundle, loaded and entered the way the platform's VST3 hosts do:
// dlopen and ModuleEntry/ModuleExit on Linux, LoadLibrary and InitDll/ExitDll on Windows.
class Module
{
public:
    // RTLD_NOW makes an unresolved symbol fail the load itself rather than the first call; on
    // failure the handle stays null and error holds the reason, which each test prints after
    // checking loaded().
    Module()
    {
#if defined(_WIN32)
        handle = LoadLibraryA(
            (std::string(QUILLMERE_BUILT_BUNDLE) + "\\Contents\\x86_64-win\\Quillmere.vst3").c_str());
        error = handle == nullptr ? "LoadLibrary failed: " + std::to_string(GetLastError()) : "";
#else
        handle = dlopen((std::string(QUILLMERE_BUILT_BUNDLE) + "/Contents/x86_64-linux/Quillmere.so").c_str(),
                        RTLD_NOW | RTLD_LOCAL);
        error = handle == nullptr ? dlerror() : "";
#endif
    }

    // Only unloads; calling the module's exit function is left to leave(), which the tests call
    // before the Module goes out of scope.
    ~Module()
    {
#if defined(_WIN32)
        if (handle != nullptr)
            FreeLibrary(handle);
#else
        if (handle != nullptr)
            dlclose(handle);
#endif
    }

    bool loaded() const
    {
        return handle != nullptr;
    }
    std::string error;

    // Both lookups yield null for a missing export, so callers compare the result with nullptr
    // before calling it; the Windows path casts through void* to turn the procedure address into
    // the requested pointer type.
    template <typename Function> Function symbol(const char* name) const
    {
#if defined(_WIN32)
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
#else
        return reinterpret_cast<Function>(dlsym(handle, name));
#endif
    }

    // The Linux entry receives the library handle, the Windows one takes nothing; false when the
    // export is missing or the entry refuses, and the tests ask for the factory only after this
    // has succeeded.
    bool enter() const
    {
#if defined(_WIN32)
        auto entry = symbol<bool (*)()>("InitDll");
        return entry != nullptr && entry();
#else
        auto entry = symbol<bool (*)(void*)>("ModuleEntry");
        return entry != nullptr && entry(handle);
#endif
    }

    // Both platforms' exit functions take no arguments, so only the export name differs.
    bool leave() const
    {
#if defined(_WIN32)
        auto exit = symbol<bool (*)()>("ExitDll");
#else
        auto exit = symbol<bool (*)()>("ModuleExit");
#endif
        return exit != nullptr && exit();
    }

private:
#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
};

// A class ID as the framework derives it from the manufacturer and plug-in codes, in the byte order
// of the platform's VST3 SDK: on Windows the first eight bytes follow the COM GUID layout, so the
// ID reads as the same GUID on both platforms.
std::string classId(std::uint32_t a, std::uint32_t b)
{
    // Fills bytes with the 16-byte class ID, one helper per byte order.
    std::string bytes;
    auto bigEndian = [&](std::uint32_t w, int byteCount)
    {
        for (int shift = 8 * (byteCount - 1); shift >= 0; shift -= 8)
            bytes.push_back((char)((w >> shift) & 0xff));
    };
    auto littleEndian = [&](std::uint32_t w, int byteCount)
    {
        for (int shift = 0; shift < 8 * byteCount; shift += 8)
            bytes.push_back((char)((w >> shift) & 0xff));
    };
#if COM_COMPATIBLE
    // With a = 0xABCDEF01 and b = 0x9182FAEB this gives 01 EF CD AB, then 82 91, then EB FA; the
    // other branch gives AB CD EF 01 91 82 FA EB.
    littleEndian(a, 4);
    littleEndian(b >> 16, 2);
    littleEndian(b & 0xffff, 2);
#else
    (void)littleEndian;
    bigEndian(a, 4);
    bigEndian(b, 4);
#endif
    // Both branches end with the same two words, most significant byte first, bringing the total
    // to 16 bytes, the size of a TUID.
    bigEndian(0x4f727264 /* Orrd */, 4);
    bigEndian(0x516d7265 /* Qmre */, 4);
    return bytes;
}

std::string toString(const Steinberg::TUID id)
{
    // Copies all 16 bytes, zeros included, so the comparison with classId covers every byte rather
    // than stopping at the first zero.
    return std::string(id, id + 16);
}
} // namespace

TEST(Factory, PublishesTheIdentity)
{
    Module module;
    ASSERT_TRUE(module.loaded()) << module.error;
    auto getFactory = module.symbol<GetFactory>("GetPluginFactory");
    ASSERT_NE(getFactory, nullptr);
    // The module must be entered before its factory is asked for anything.
    ASSERT_TRUE(module.enter());

    {
        Steinberg::IPluginFactory* factory = getFactory();
        ASSERT_NE(factory, nullptr);

        Steinberg::PFactoryInfo info{};
        ASSERT_EQ(factory->getFactoryInfo(&info), Steinberg::kResultOk);
        EXPECT_STREQ(info.vendor, "Orrindale");
        EXPECT_STREQ(info.url, QUILLMERE_WEBSITE);
        EXPECT_STREQ(info.email, "");

        Steinberg::IPluginFactory2* factory2 = nullptr;
        ASSERT_EQ(factory->queryInterface(Steinberg::IPluginFactory2_iid, (void**)&factory2),
                  Steinberg::kResultOk);

        // The audio component and the edit controller; newer framework versions add a compatibility class.
        const int count = factory->countClasses();
        // ASSERT rather than EXPECT: the loop below reads count classes, and the expected table
        // holds only two.
        ASSERT_TRUE(count == 2 || count == 3) << count;

        struct Expected
        {
            const char* category;
            std::string cid;
        } expected[] = {{kVstAudioEffectClass, classId(0xABCDEF01, 0x9182FAEB)},
                        {kVstComponentControllerClass, classId(0xABCDEF01, 0x1234ABCD)}};

        for (int i = 0; i < count; ++i)
        {
            Steinberg::PClassInfo2 c{};
            ASSERT_EQ(factory2->getClassInfo2(i, &c), Steinberg::kResultOk);
            EXPECT_STREQ(c.name, "Quillmere");
            EXPECT_STREQ(c.vendor, "Orrindale");
            EXPECT_STREQ(c.version, "1.2.8");
            // rfind at position 0 returns 0 only when the string starts with the prefix, so this
            // checks the SDK version's major and minor part.
            EXPECT_EQ(std::string(c.sdkVersion).rfind("VST 3.7", 0), 0u) << c.sdkVersion;
            EXPECT_EQ(c.cardinality, Steinberg::PClassInfo::kManyInstances);
            EXPECT_EQ(c.classFlags, 0u);

            // The first two classes must come in this order: the audio effect, then the
            // controller; any third is the compatibility class.
            if (i < 2)
            {
                EXPECT_STREQ(c.category, expected[i].category);
                EXPECT_STREQ(c.subCategories, "Fx|Reverb");
                EXPECT_EQ(toString(c.cid), expected[i].cid);
            }
            else
            {
                EXPECT_STREQ(c.category, "Plugin Compatibility Class");
                EXPECT_STREQ(c.subCategories, "");
            }
        }

        // Released before leave(), so no interface of the module outlives its exit call.
        factory2->release();
        factory->release();
    }

    EXPECT_TRUE(module.leave());
}

// No event buses: the effect neither takes nor sends MIDI.
TEST(Factory, ComponentHasOneAudioBusEachWayAndNoEventBuses)
{
    Module module;
    ASSERT_TRUE(module.loaded()) << module.error;
    auto getFactory = module.symbol<GetFactory>("GetPluginFactory");
    ASSERT_NE(getFactory, nullptr);
    ASSERT_TRUE(module.enter());

    {
        auto* factory = getFactory();
        const auto cid = classId(0xABCDEF01, 0x9182FAEB);
        Steinberg::Vst::IComponent* component = nullptr;
        // The audio component's class ID, the same one the identity test expects at index 0.
        ASSERT_EQ(factory->createInstance(cid.data(), Steinberg::Vst::IComponent_iid, (void**)&component),
                  Steinberg::kResultOk);
        // Initialised with no host context; the bus queries below need an initialised component.
        ASSERT_EQ(component->initialize(nullptr), Steinberg::kResultOk);

        using namespace Steinberg::Vst;
        EXPECT_EQ(component->getBusCount(kAudio, kInput), 1);
        EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
        EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
        EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);

        BusInfo bus{};
        ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, bus), Steinberg::kResultOk);
        EXPECT_EQ(bus.channelCount, 2);
        ASSERT_EQ(component->getBusInfo(kAudio, kOutput, 0, bus), Steinberg::kResultOk);
        EXPECT_EQ(bus.channelCount, 2);

        // terminate before release, the order the component's life cycle requires.
        component->terminate();
        component->release();
        factory->release();
    }

    EXPECT_TRUE(module.leave());
}
