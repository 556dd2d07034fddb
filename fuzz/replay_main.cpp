// Replays the saved inputs of one fuzz target once: `fuzz_replay NAME FOLDER`. Exit 0 when
// every input ran (a fault aborts, under the sanitizers too), 2 for bad arguments.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace qvfuzz {

// Targets register while static objects are being initialised, in no fixed order between source
// files; a local static is built on the first call, whichever file makes it.
std::map<std::string, Entry>& entries() {
    static std::map<std::string, Entry> all;
    return all;
}

// A repeated name replaces the earlier entry. The result exists only to initialise the static flag
// in QV_FUZZ_TARGET.
bool addEntry(const char* name, Entry entry) {
    entries()[name] = entry;
    return true;
}

}  // namespace qvfuzz

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_replay NAME FOLDER\n");
        return 2;
    }
    auto found = qvfuzz::entries().find(argv[1]);
    if (found == qvfuzz::entries().end()) {
        std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
        return 2;
    }
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a folder that can't be opened gives an empty loop instead of an
    // exception, and ec is tested below.
    for (const auto& e : std::filesystem::recursive_directory_iterator(argv[2], ec))
        if (e.is_regular_file()) files.push_back(e.path());
    if (ec || files.empty()) {
        std::fprintf(stderr, "fuzz_replay: no inputs in %s\n", argv[2]);
        return 2;
    }
    // Directory order is unspecified; sorting makes each replay run in the same order.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Printed before the run, so after an abort the last such line names the input at fault.
        std::fprintf(stderr, "fuzz_replay %s: %s\n", argv[1], path.filename().c_str());
        found->second(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("fuzz_replay %s: %zu inputs\n", argv[1], files.size());
    return 0;
}
