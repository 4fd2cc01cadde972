/*
 * Computes an object's MD5 and CRC32C side by side from the same buffers, so a large file is read
 * once and never held whole. SHA-1 of a text in memory shares the OpenSSL context type and the
 * final base64 step. Failures are passed on as an empty result, not thrown.
 */
#include "content_hash.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <vector>

#include "request_log.h"

namespace devserver {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The table of the reflected Castagnoli polynomial, one entry per byte value.
std::array<std::uint32_t, 256> make_crc32c_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Each round shifts out one low bit and folds in the polynomial if that bit was set; eight
        // rounds cover a byte.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0x82F63B78u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

std::string big_endian_base64(std::uint32_t value) {
    // Shifting fixes the order whatever the machine's own: 0x01020304 gives the bytes 01 02 03 04.
    const std::string bytes = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                               static_cast<char>(value >> 8), static_cast<char>(value)};
    return base64_encode(bytes);
}

std::optional<std::string> finish_base64(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) return std::nullopt;
    return base64_encode(std::string(reinterpret_cast<const char*>(digest), length));
}

}  // namespace

std::uint32_t crc32c(std::string_view bytes, std::uint32_t crc) {
    static const std::array<std::uint32_t, 256> kTable = make_crc32c_table();
    // Inverting on entry undoes the inversion on the previous return, so a checksum taken piece by
    // piece equals one taken over the whole.
    crc = ~crc;
    for (const char byte : bytes) crc = kTable[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::optional<ContentHashes> hashes_of_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const DigestContext md5(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!md5 || EVP_DigestInit_ex(md5.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    std::uint32_t crc = 0;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize n = in.gcount();
        // The last read usually comes up short and sets the stream's fail bit, yet its bytes still
        // have to be hashed; only an empty read is skipped.
        if (n <= 0) continue;
        if (EVP_DigestUpdate(md5.get(), buffer.data(), static_cast<std::size_t>(n)) != 1) return std::nullopt;
        crc = crc32c(std::string_view(buffer.data(), static_cast<std::size_t>(n)), crc);
    }
    // Reaching the end sets eof and fail but not bad, so this catches real read errors, which
    // would leave hashes of only part of the file.
    if (in.bad()) return std::nullopt;
    auto md5_text = finish_base64(md5.get());
    if (!md5_text) return std::nullopt;
    return ContentHashes{std::move(*md5_text), big_endian_base64(crc)};
}

std::string sha1_base64(std::string_view text) {
    const DigestContext sha1(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!sha1 || EVP_DigestInit_ex(sha1.get(), EVP_sha1(), nullptr) != 1 ||
        EVP_DigestUpdate(sha1.get(), text.data(), text.size()) != 1) {
        return {};
    }
    return finish_base64(sha1.get()).value_or(std::string());
}

}  // namespace devserver
