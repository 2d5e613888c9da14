/*
 * Encrypts and decrypts short values with a key that lives in a file and is loaded on first need.
 * Sealing and opening both go through haveKey, which keeps the key in memory once it has it; only
 * sealing may create the file or replace a damaged one. A sealed value is laid out as format byte,
 * nonce, ciphertext and tag, and both directions depend on that order. Key, cipher and
 * authentication failures come back as empty results.
 */
#include "platform/SecretBox.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/Log.h"

namespace engine {
namespace {
// First byte of every sealed value, so the layout can change later without guessing.
constexpr uint8_t kFormat = 1;
// 13 bytes, the format byte and the 12-byte nonce; the ciphertext starts right after them.
constexpr size_t kHeader = 1 + SecretBox::kNonceSize;
// Part of what the tag authenticates, so changing this text makes every value sealed before it
// impossible to open.
constexpr std::string_view kAadPrefix = "vantoria-prefs-v1:";

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::string aadFor(std::string_view context) {
    std::string aad(kAadPrefix);
    aad.append(context);
    return aad;
}

// A bare name gives ".", "/k" gives "/" and "/a/b" gives "/a"; without the slash == 0 case the
// root would become an empty string.
std::string dirOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file name is only durable once its folder is synced.
void syncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// write() may take fewer bytes than asked: with 32 to go and 20 taken, p moves on by 20 and 12
// remain. An interrupted call is retried, and a return of 0 counts as failure so the loop cannot
// spin.
bool writeAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool readAll(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        // 0 means the file ended before n bytes arrived, which is a failure here too.
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}
}  // namespace

SecretBox::SecretBox(std::string keyFilePath) : path_(std::move(keyFilePath)) {}

SecretBox::~SecretBox() { OPENSSL_cleanse(key_.data(), key_.size()); }

// Sorts failures for haveKey: no file, a file that cannot be a key, or, with both flags false, an
// error such as denied permission where the key may still be good. Fills key_ but leaves loaded_
// to the caller.
bool SecretBox::readKeyFile(bool& missing, bool& malformed) {
    missing = malformed = false;
    int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
        } else if (errno == ELOOP) {
            // O_NOFOLLOW makes open() fail with ELOOP when the path itself is a symbolic link.
            malformed = true;
        } else {
            Debug::LogError("Cannot read the preference key file " + path_ + ": " + std::strerror(errno));
        }
        return false;
    }
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(kKeySize)) {
        malformed = true;
    } else {
        if ((st.st_mode & 077) != 0) {
            // Someone loosened it; the key is only as private as this file.
            ::fchmod(fd, 0600);
            Debug::LogWarning("The preference key file " + path_ + " was readable by others; made it owner-only");
        }
        ok = readAll(fd, key_.data(), key_.size());
        if (!ok) malformed = true;
    }
    ::close(fd);
    return ok;
}

bool SecretBox::createKeyFile() {
    std::array<uint8_t, kKeySize> fresh{};
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) {
        Debug::LogError("No random bytes for the preference key");
        return false;
    }
    // Written whole under a private name, then linked into place: a crash leaves either no key
    // file or a complete one, and link() refuses to replace a key another process made first.
    std::string tmp = path_ + ".tmp-" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    // O_EXCL guarantees that this call made the file, and mode 0600 keeps it owner-only from the
    // start.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Debug::LogError("Cannot create the preference key file " + path_ + ": " + std::strerror(errno));
        return false;
    }
    // The bytes must be on disk before link() gives them the final name.
    bool written = writeAll(fd, fresh.data(), fresh.size()) && ::fsync(fd) == 0;
    // close() stands first so the descriptor is released even when the write failed.
    written = ::close(fd) == 0 && written;
    bool linked = written && ::link(tmp.c_str(), path_.c_str()) == 0;
    // Saved at once, because the unlink below may overwrite errno.
    int linkErr = errno;
    ::unlink(tmp.c_str());
    if (linked) {
        syncDir(dirOf(path_));
        key_ = fresh;
        OPENSSL_cleanse(fresh.data(), fresh.size());
        return true;
    }
    OPENSSL_cleanse(fresh.data(), fresh.size());
    // Another process linked its key first. Its key is read and used, or the two would seal values
    // the other cannot open.
    if (written && linkErr == EEXIST) {
        bool missing = false, malformed = false;
        return readKeyFile(missing, malformed);
    }
    Debug::LogError("Cannot create the preference key file " + path_ + ": " + std::strerror(linkErr));
    return false;
}

bool SecretBox::haveKey(bool createIfMissing) {
    if (loaded_) return true;
    bool missing = false, malformed = false;
    if (readKeyFile(missing, malformed)) return loaded_ = true;
    // Opening stops here: a fresh key could not open anything sealed earlier, so only seal() is
    // allowed to make one.
    if (!createIfMissing) return false;
    if (malformed) {
        // Whatever it sealed cannot be opened any more; keep it for inspection and start over.
        std::string aside;
        // Takes the first free number: with .damaged-1 already there, the file becomes .damaged-2.
        for (int n = 1; n < 10000; ++n) {
            aside = path_ + ".damaged-" + std::to_string(n);
            if (::access(aside.c_str(), F_OK) != 0) break;
        }
        if (std::rename(path_.c_str(), aside.c_str()) != 0) {
            Debug::LogError("The preference key file " + path_ + " is damaged and cannot be moved aside");
            return false;
        }
        Debug::LogWarning("The preference key file " + path_ + " was damaged; moved it to " + aside);
    } else if (!missing) {
        // The file exists but could not be read, so it is left alone rather than replaced by a new
        // key.
        return false;
    }
    return loaded_ = createKeyFile();
}

std::optional<std::vector<uint8_t>> SecretBox::seal(std::string_view plain, std::string_view context) {
    // The size limit keeps the lengths within the int that the EVP calls take.
    if (plain.size() > INT_MAX / 2 || !haveKey(true)) return std::nullopt;
    std::vector<uint8_t> out(kHeader + plain.size() + kTagSize);
    out[0] = kFormat;
    uint8_t* nonce = out.data() + 1;
    uint8_t* body = out.data() + kHeader;
    uint8_t* tag = body + plain.size();
    // GCM loses its protection when a nonce repeats under one key, so each call draws a new one;
    // sealing the same text twice gives different bytes.
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) return std::nullopt;

    std::string aad = aadFor(context);
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // The order matters: cipher, nonce length, then key and nonce. The update with a null output
    // feeds the context as authenticated data and must precede the plaintext, and the tag exists
    // only after the final call.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key_.data(), nonce) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const uint8_t*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const uint8_t*>(plain.data()),
                                static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), body + len, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::string> SecretBox::open(const std::vector<uint8_t>& sealed, std::string_view context) {
    // The shortest valid value is 29 bytes, 13 of header and 16 of tag around an empty text; this
    // check keeps the subtraction below from wrapping.
    if (sealed.size() < kHeader + kTagSize || sealed[0] != kFormat) return std::nullopt;
    if (sealed.size() > INT_MAX / 2 || !haveKey(false)) return std::nullopt;
    const uint8_t* nonce = sealed.data() + 1;
    const uint8_t* body = sealed.data() + kHeader;
    // A 34-byte value holds 34 - 13 - 16 = 5 bytes of ciphertext.
    size_t bodySize = sealed.size() - kHeader - kTagSize;
    std::vector<uint8_t> tag(body + bodySize, body + bodySize + kTagSize);

    std::string aad = aadFor(context);
    std::string plain(bodySize, '\0');
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    uint8_t* outp = reinterpret_cast<uint8_t*>(plain.data());
    // Mirrors seal(). The update writes plaintext before anything is verified; only the final call
    // compares the tag, so plain must not be used until the whole chain succeeds.
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key_.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const uint8_t*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(ctx.get(), outp, &len, body, static_cast<int>(bodySize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), outp + len, &len) == 1;
    if (!ok) {
        // Wipes the unverified plaintext before the buffer is freed.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

}  // namespace engine
