#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An MD5 digest after RFC 1321. Feed bytes with `update`, then `finalize`; `hexdigest` is empty until then.
class MD5
{
public:
    MD5();
    // Digests the string's bytes and finalises at once.
    explicit MD5(const std::string& text);

    // Adds bytes; does nothing once the digest is finalised.
    void update(const unsigned char* data, size_t size);
    void update(const char* data, size_t size);
    MD5& finalize();
    // 32 lower-case hexadecimal digits, or empty when the digest is not finalised.
    std::string hexdigest() const;

private:
    void transform(const unsigned char block[64]);

    uint32_t state[4];
    uint64_t byteCount = 0; // bytes fed so far
    unsigned char buffer[64];
    unsigned char digest[16];
    bool finalized = false;
};

// The MD5 digest of the string's bytes as 32 lower-case hexadecimal digits.
std::string md5Hex(const std::string& text);
