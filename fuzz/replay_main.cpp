// Replays a fuzz target's corpus with an ordinary compiler: every file below
// the folders (or the files) named on the command line, in name order, then
// the target's generated inputs.  Exit status 0 when all ran; a fault ends
// the program (under the sanitizers, with their report).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "fuzz_target.h"

namespace {

void Run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<boost::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const boost::filesystem::path arg(argv[i]);
        if (boost::filesystem::is_directory(arg)) {
            for (boost::filesystem::recursive_directory_iterator it(arg), end; it != end; ++it)
                if (boost::filesystem::is_regular_file(it->path())) files.push_back(it->path());
        } else {
            files.push_back(arg);
        }
    }
    std::sort(files.begin(), files.end());
    for (const boost::filesystem::path& file : files) {
        std::ifstream in(file.string(), std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.string().c_str());
            return 2;
        }
        Run(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    const std::vector<std::string> generated = GeneratedInputs();
    for (const std::string& input : generated) Run(input);
    std::printf("%zu corpus files and %zu generated inputs replayed\n", files.size(), generated.size());
    return files.empty() ? 1 : 0;
}
