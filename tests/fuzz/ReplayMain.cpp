// Without libFuzzer (the GCC builds): runs a fuzz target once on each file given, so that every seed and
// every finding is a regression test of its own. "--write-seeds FOLDER" writes the seeds from real states.
#include "FuzzSupport.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0)
    {
        quillmere_fuzz::writeSeeds(argv[2]);
        return 0;
    }

    for (int i = 1; i < argc; ++i)
    {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in)
        {
            std::cerr << "cannot read " << argv[i] << "\n";
            return 2;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        std::cout << argv[i] << ": ok\n";
    }
    return 0;
}
