// Prints the case file that the whole-solve fuzz target builds from an input,
// indented, and whether the generator meant it to pass the reader.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/column_case.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_column_case INPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 2;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ducol::fuzz::Choices choices(bytes.data(), bytes.size());
    const ducol::fuzz::GeneratedCase g = ducol::fuzz::generated_case(choices);
    std::cout << nlohmann::json::parse(g.text).dump(1) << '\n';
    std::cerr << (g.meant_valid ? "meant to be valid\n" : "meant to be refused by the reader\n");
    return 0;
}
