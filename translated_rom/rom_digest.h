// The ROM digest: 64-bit FNV-1a over the 32,768 ROM bytes in address order,
// started from a value of our own. Shared by rom_translator, which writes the
// expected digest into the build, and by the boot, which checks the file.
#pragma once
#include <cstdint>

constexpr uint32_t ROM_IMAGE_BYTES = 32768;
constexpr uint64_t ROM_DIGEST_START = 0x51C0A7E5B2D94F13ull;
constexpr uint64_t FNV64_PRIME = 1099511628211ull;

inline uint64_t rom_digest(const uint8_t* rom)
{
    uint64_t h = ROM_DIGEST_START;
    for (uint32_t i = 0; i < ROM_IMAGE_BYTES; i++) {
        h ^= rom[i];
        h *= FNV64_PRIME;
    }
    return h;
}
