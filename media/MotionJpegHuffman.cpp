// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MotionJpegHuffman.h"

#include <algorithm>
#include <vector>

namespace media::mjpeg {

namespace {

// Lengths a plain Huffman tree gives may reach this many bits (one symbol per level).
constexpr int32_t kLongestTreeCode = kHuffmanSymbols + 1;

struct Node {
    uint64_t weight;
    int32_t symbol;  // the first symbol of the node's chain
};

}  // namespace

HuffmanTable OptimalHuffmanTable(const uint32_t frequencies[kHuffmanSymbols]) {
    // A symbol that never occurs is added with a weight of one: it takes the code of all ones,
    // which the table then leaves out.
    constexpr int32_t kReserved = kHuffmanSymbols;
    int32_t codeLength[kHuffmanSymbols + 1] = {};
    int32_t nextInChain[kHuffmanSymbols + 1];
    std::fill(std::begin(nextInChain), std::end(nextInChain), -1);
    std::vector<Node> nodes;
    for (int32_t symbol = 0; symbol < kHuffmanSymbols; ++symbol)
        if (frequencies[symbol] > 0)
            nodes.push_back({frequencies[symbol], symbol});
    if (nodes.empty())
        return HuffmanTable{};
    nodes.push_back({1, kReserved});

    // Joins the two lightest nodes until one is left: every symbol of both chains goes one
    // level deeper, and the chains become one.
    const auto lighter = [](const Node& a, const Node& b) {
        return a.weight != b.weight ? a.weight < b.weight : a.symbol > b.symbol;
    };
    while (nodes.size() > 1) {
        std::partial_sort(nodes.begin(), nodes.begin() + 2, nodes.end(), lighter);
        Node first = nodes[0];
        const Node second = nodes[1];
        int32_t last = first.symbol;
        for (int32_t s = first.symbol;; s = nextInChain[s]) {
            ++codeLength[s];
            last = s;
            if (nextInChain[s] < 0)
                break;
        }
        for (int32_t s = second.symbol; s >= 0; s = nextInChain[s])
            ++codeLength[s];
        nextInChain[last] = second.symbol;
        first.weight += second.weight;
        nodes[0] = first;
        nodes[1] = nodes.back();
        nodes.pop_back();
    }

    // How many codes of each length; then no code longer than 16 bits. A code of the longest
    // length and its sibling give way: the sibling takes their parent's place one level up,
    // and the code moves below a shorter code, which splits in two.
    int32_t countOfLength[kLongestTreeCode + 1] = {};
    for (int32_t symbol = 0; symbol <= kReserved; ++symbol)
        if (codeLength[symbol] > 0)
            ++countOfLength[codeLength[symbol]];
    for (int32_t length = kLongestTreeCode; length > kLongestCode; --length) {
        while (countOfLength[length] > 0) {
            int32_t shorter = length - 2;
            while (countOfLength[shorter] == 0)
                --shorter;
            countOfLength[length] -= 2;
            countOfLength[length - 1] += 1;
            countOfLength[shorter + 1] += 2;
            countOfLength[shorter] -= 1;
        }
    }
    // The reserved symbol's code is the longest; it goes.
    int32_t longest = kLongestCode;
    while (countOfLength[longest] == 0)
        --longest;
    --countOfLength[longest];

    // The symbols by their tree's code length (then by value) take the lengths in turn.
    HuffmanTable table;
    for (int32_t symbol = 0; symbol < kHuffmanSymbols; ++symbol)
        if (codeLength[symbol] > 0)
            table.symbols[table.symbolCount++] = uint8_t(symbol);
    std::stable_sort(table.symbols, table.symbols + table.symbolCount,
                     [&codeLength](uint8_t a, uint8_t b) { return codeLength[a] < codeLength[b]; });
    int32_t index = 0;
    uint32_t code = 0;
    for (int32_t length = 1; length <= kLongestCode; ++length) {
        table.counts[length - 1] = uint8_t(countOfLength[length]);
        for (int32_t n = 0; n < countOfLength[length]; ++n, ++index, ++code) {
            const uint8_t symbol = table.symbols[index];
            table.code[symbol] = uint16_t(code);
            table.length[symbol] = uint8_t(length);
        }
        code <<= 1;
    }
    return table;
}

}  // namespace media::mjpeg
