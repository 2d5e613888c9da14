/*
 * Ties the log on disk to one append descriptor and a broken_ flag. load is static and touches
 * neither: it reads the file, moves a damaged one aside, and reports through needsRewrite that
 * rewrite must run before the first append. A failed open or append sets broken_, and append then
 * refuses until rewrite has replaced the contents and reopened the file. open leaves broken_ as it
 * finds it, so reopening alone does not bring appending back.
 */
#include "services/AnalyticsEventLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/FastJson.h"
#include "platform/Files.h"

namespace Kestrona::Analytics {
namespace fs = std::filesystem;

AnalyticsEventLog::~AnalyticsEventLog() { close(); }

bool AnalyticsEventLog::isRecordLine(std::string_view line) {
    // Every record of the log is checked at each start: told without building its value.
    return !line.empty() && line.front() == '{' && engine::holdsJsonObject(line);
}

AnalyticsEventLog::Loaded AnalyticsEventLog::load(const std::string& path) {
    Loaded out;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        out.missing = true;
        out.error = "no file at " + path;
        return out;
    }
    auto text = engine::readFile(path);
    if (!text) {
        out.damaged = true;
        out.error = "cannot read " + path;
    } else {
        std::string_view all = *text;
        size_t lineNo = 0;
        while (!all.empty()) {
            ++lineNo;
            size_t nl = all.find('\n');
            if (nl == std::string_view::npos) {
                // Only the last write can be cut short; what it held is dropped, the rest is sound.
                if (isRecordLine(all)) out.records.emplace_back(all);
                else out.droppedTail = true;
                // Without its line end even a whole record would run into the next append: {"a":1}
                // and {"b":2} would end up on one line instead of two.
                out.needsRewrite = true;
                break;
            }
            std::string_view line = all.substr(0, nl);
            if (!isRecordLine(line)) {
                out.damaged = true;
                out.error = "line " + std::to_string(lineNo) + " of " + path + " is not a record";
                break;
            }
            out.records.emplace_back(line);
            all.remove_prefix(nl + 1);
        }
    }
    if (out.damaged) {
        // One bad line before the end condemns the whole file, blank lines included. Records
        // already accepted are dropped too, and only the renamed copy still holds them.
        out.records.clear();
        out.needsRewrite = true;
        std::string aside = path + ".bad";
        fs::rename(path, aside, ec);
        if (!ec) out.setAsidePath = aside;
    }
    return out;
}

bool AnalyticsEventLog::open(const std::string& path, std::string& error) {
    close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        broken_ = true;
        return false;
    }
    return true;
}

void AnalyticsEventLog::close() {
    if (fd_ >= 0) {
        ::fsync(fd_);
        ::close(fd_);
    }
    fd_ = -1;
}

bool AnalyticsEventLog::append(std::string_view record, std::string& error) {
    if (broken_ || fd_ < 0) {
        error = "the event log file waits for a rewrite";
        return false;
    }
    std::string line;
    line.reserve(record.size() + 1);
    line.append(record);
    line.push_back('\n');
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        // A write may take only part of the line, so p and left move on by what it took. EINTR
        // means nothing was written yet, so the same bytes are tried again.
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::string("cannot write ") + path_ + ": " + (n < 0 ? std::strerror(errno) : "nothing written");
            broken_ = true;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool AnalyticsEventLog::rewrite(const std::vector<std::string_view>& records, std::string& error) {
    size_t size = 0;
    for (auto r : records) size += r.size() + 1;
    std::string contents;
    contents.reserve(size);
    for (auto r : records) {
        contents.append(r);
        contents.push_back('\n');
    }
    // Closed without the fsync of close(), since the contents behind this descriptor are about to
    // be replaced.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    bool written = engine::writeFileAtomic(path_, contents);
    std::string openError;
    // Tried even when the write failed, so that sync still has a descriptor; broken_ then keeps
    // append refusing.
    bool reopened = open(path_, openError);
    if (!written) {
        error = "cannot write " + path_;
        broken_ = true;
        return false;
    }
    if (!reopened) {
        error = openError;
        return false;
    }
    broken_ = false;
    return true;
}

bool AnalyticsEventLog::sync(std::string& error) {
    // With no open file there is nothing to push, which counts as success.
    if (fd_ < 0) return true;
    if (::fsync(fd_) != 0) {
        error = "cannot sync " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace Kestrona::Analytics
