/*
 * Hashes text, unpacks gzip data, gives the local time and grades the device, keeping no state
 * between calls. Unpacking runs zlib in blocks of 4096 bytes over an InflateStream, which owns the
 * decoder's state. Each block is checked for decoder errors and against the output limit before it
 * is appended. The caller's buffer changes only once the whole input has been unpacked; on failure
 * only the error text is set.
 */
#include "core/Utilities.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <climits>

#include "platform/Clock.h"
#include "platform/Device.h"

std::string Utilities::md5(const std::string& text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0x0F becomes "0f" and MD5's 16 bytes become 32 digits.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0x0F]);
    }
    return out;
}

namespace {
// inflateEnd on every way out, including the error paths.
struct InflateStream {
    z_stream zs{};
    bool open = false;
    ~InflateStream() {
        if (open) inflateEnd(&zs);
    }
};

std::string zlibReason(const z_stream& zs, int rc) {
    std::string reason = "gzip data is corrupt (zlib " + std::to_string(rc);
    if (zs.msg) reason += std::string(": ") + zs.msg;
    return reason + ")";
}
}  // namespace

bool Utilities::GZipDecompress(const std::vector<uint8_t>& input, std::vector<uint8_t>& output, std::string& error,
                               size_t maxOutput) {
    if (input.empty()) {
        error = "gzip data is empty";
        return false;
    }
    // zlib counts its input in a 32-bit uInt; a larger size would be cut short by the cast below.
    if (input.size() > UINT_MAX) {
        error = "gzip data is too large";
        return false;
    }
    InflateStream stream;
    z_stream& zs = stream.zs;
    // 16 + MAX_WBITS: gzip header and trailer only, no raw or zlib streams.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) {
        error = "gzip decoder could not start";
        return false;
    }
    // Set only after a successful start, so the destructor never ends a decoder that was not set
    // up.
    stream.open = true;
    zs.next_in = const_cast<Bytef*>(input.data());
    zs.avail_in = static_cast<uInt>(input.size());

    // Filled locally so the caller's buffer is untouched when the stream turns out bad.
    std::vector<uint8_t> unpacked;
    std::array<uint8_t, 4096> block;
    for (;;) {
        zs.next_out = block.data();
        zs.avail_out = static_cast<uInt>(block.size());
        int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            error = zlibReason(zs, rc);
            return false;
        }
        size_t produced = block.size() - zs.avail_out;
        // Subtracting cannot wrap, because this check keeps unpacked.size() within maxOutput. With
        // a limit of 5000, a first block of 4096 passes and leaves 904, so a second block of 905
        // is refused.
        if (produced > maxOutput - unpacked.size()) {
            error = "gzip output exceeds " + std::to_string(maxOutput) + " bytes";
            return false;
        }
        unpacked.insert(unpacked.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(produced));
        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0) break;
            // Another gzip member follows; gzip files may be concatenated.
            if (inflateReset(&zs) != Z_OK) {
                error = zlibReason(zs, Z_STREAM_ERROR);
                return false;
            }
            continue;
        }
        // The output block is fresh each round, so no progress means the input ran out before the
        // stream's end.
        if (rc == Z_BUF_ERROR && produced == 0) {
            error = "gzip data is truncated";
            return false;
        }
    }
    output = std::move(unpacked);
    return true;
}

int32_t Utilities::currentTimestamp() { return static_cast<int32_t>(engine::Clock::localNow()); }

// Eight facts give one point each, and the memory, shader and width steps add up. Four processors,
// shader level 30, graphics memory 256, system memory 1024 and width 1280 score 5, grade 1; shader
// level 35 makes it 6, grade 2. Grade 3 needs all eight.
int32_t Utilities::calculateDeviceQualityLevel() {
    const engine::SystemInfo& d = engine::SystemInfo::current();
    int score = 0;
    if (d.processorCount > 3) ++score;
    if (d.graphicsShaderLevel >= 30) ++score;
    if (d.graphicsMemorySize >= 220) ++score;
    if (d.systemMemorySize > 512) ++score;
    if (d.systemMemorySize > 1024) ++score;
    if (d.graphicsShaderLevel > 34) ++score;
    if (d.screenWidth >= 1280) ++score;
    if (d.screenWidth >= 1920) ++score;
    if (score > 7) return 3;
    if (score >= 6) return 2;
    if (score >= 4) return 1;
    return 0;
}
