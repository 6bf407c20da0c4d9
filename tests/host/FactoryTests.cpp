// Reads the module's VST3 factory directly through the SDK interfaces, as a host's scanner does.
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>

namespace
{
using GetFactory = Steinberg::IPluginFactory* (*)();
using Entry = bool (*)(void*);
using Exit = bool (*)();

std::string modulePath()
{
    return std::string(QUILLMERE_BUILT_BUNDLE) + "/Contents/x86_64-linux/Quillmere.so";
}

// A class ID as the framework derives it from the manufacturer and plug-in codes.
std::string classId(std::uint32_t a, std::uint32_t b)
{
    const std::uint32_t words[4] = {a, b, 0x4f727264 /* Orrd */, 0x516d7265 /* Qmre */};
    std::string bytes;
    for (auto w : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back((char)((w >> shift) & 0xff));
    return bytes;
}

std::string toString(const Steinberg::TUID id)
{
    return std::string(id, id + 16);
}
} // namespace

TEST(Factory, PublishesTheIdentity)
{
    void* module = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<Entry>(dlsym(module, "ModuleEntry"));
    auto exit = reinterpret_cast<Exit>(dlsym(module, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory>(dlsym(module, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && getFactory);
    ASSERT_TRUE(entry(module));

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
            EXPECT_EQ(std::string(c.sdkVersion).rfind("VST 3.7", 0), 0u) << c.sdkVersion;
            EXPECT_EQ(c.cardinality, Steinberg::PClassInfo::kManyInstances);
            EXPECT_EQ(c.classFlags, 0u);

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

        factory2->release();
        factory->release();
    }

    EXPECT_TRUE(exit());
    dlclose(module);
}

// No event buses: the effect neither takes nor sends MIDI.
TEST(Factory, ComponentHasOneAudioBusEachWayAndNoEventBuses)
{
    void* module = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<Entry>(dlsym(module, "ModuleEntry"));
    auto exit = reinterpret_cast<Exit>(dlsym(module, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory>(dlsym(module, "GetPluginFactory"));
    ASSERT_TRUE(entry(module));

    {
        auto* factory = getFactory();
        const auto cid = classId(0xABCDEF01, 0x9182FAEB);
        Steinberg::Vst::IComponent* component = nullptr;
        ASSERT_EQ(factory->createInstance(cid.data(), Steinberg::Vst::IComponent_iid, (void**)&component),
                  Steinberg::kResultOk);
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

        component->terminate();
        component->release();
        factory->release();
    }

    EXPECT_TRUE(exit());
    dlclose(module);
}
