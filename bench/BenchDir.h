#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// A scratch folder under the system temp dir for one benchmark, removed with the object.
class BenchDir {
public:
    explicit BenchDir(const std::string& label = "bench") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("vantoria-" + label + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
