#include "block_encrypt.h"

void BlockEncrypt(std::uint32_t v[3], const DeviceKey& key)
{
    constexpr std::uint32_t kDelta = 0x9E3779B9u;
    constexpr int kRounds = 18;
    constexpr unsigned n = 3;
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    std::uint32_t y = 0;
    for (int round = 0; round < kRounds; ++round) {
        sum += kDelta;
        const unsigned e = (sum >> 2) & 3u;
        for (unsigned p = 0; p < n; ++p) {
            y = v[(p + 1) % n];
            const std::uint32_t mx =
                (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
            v[p] += mx;
            z = v[p];
        }
    }
}
