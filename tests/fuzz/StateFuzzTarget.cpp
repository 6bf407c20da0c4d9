// Any bytes as a host's saved state: setStateInformation returns, and the plug-in stays sound.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto& p = quillmere_fuzz::processor();
    p.setStateInformation(data, (int)std::min(size, (std::size_t)std::numeric_limits<int>::max()));
    quillmere_fuzz::checkProcessorIsSound(p);
    return 0;
}
