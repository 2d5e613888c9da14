#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Kestrona::Analytics {

// The event-log file: one compact JSON record per line, appended as records are logged and
// rewritten whole (atomically) only when records leave it. So logging costs one write and a
// record stays on disk until the server has taken it.
class AnalyticsEventLog {
public:
    struct Loaded {
        std::vector<std::string> records;
        bool missing = false;       // no file: a first start
        bool damaged = false;       // a line was not a record; the file was set aside
        bool droppedTail = false;   // a last line cut short by a crash was dropped
        bool needsRewrite = false;  // the file on disk is not in the form append expects
        std::string error;          // why it was missing or damaged
        std::string setAsidePath;   // where a damaged file went (empty if it could not be moved)
    };

    AnalyticsEventLog() = default;
    ~AnalyticsEventLog();
    AnalyticsEventLog(const AnalyticsEventLog&) = delete;
    AnalyticsEventLog& operator=(const AnalyticsEventLog&) = delete;

    // Reads and checks the whole file before trusting any of it.
    static Loaded load(const std::string& path);
    static bool isRecordLine(std::string_view line);

    // Opens the file for appending, creating it when missing.
    bool open(const std::string& path, std::string& error);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // One record and its line end in a single write. After a failure the file may hold part of
    // a line, so further appends are refused until a rewrite.
    bool append(std::string_view record, std::string& error);
    bool needsRewrite() const { return broken_; }

    // Replaces the file with exactly these records and reopens it for appending.
    bool rewrite(const std::vector<std::string_view>& records, std::string& error);
    // Pushes appended lines to the disk.
    bool sync(std::string& error);

private:
    std::string path_;
    int fd_ = -1;
    bool broken_ = false;
};

}  // namespace Kestrona::Analytics
