#pragma once
// Every fuzz target defines LLVMFuzzerTestOneInput, which libFuzzer drives,
// and GeneratedInputs: inputs too large to check in, which the corpus replay
// (replay_main.cpp) runs after the corpus files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

std::vector<std::string> GeneratedInputs();
