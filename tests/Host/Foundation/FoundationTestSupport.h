#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "varandel-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Sets or clears environment variables and puts the old values back when it goes.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment() {
        for (const auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, std::optional<std::string> value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    // HOME and every XDG folder inside `root`, so nothing touches the real user's files.
    void isolate(const std::filesystem::path& root) {
        set("HOME", (root / "home").string());
        set("XDG_DATA_HOME", (root / "data").string());
        set("XDG_CACHE_HOME", (root / "cache").string());
        set("XDG_CONFIG_HOME", (root / "config").string());
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

inline unsigned modeOf(const std::filesystem::path& path) {
    return static_cast<unsigned>(std::filesystem::status(path).permissions()) & 0777u;
}

// A folder that a death test's child sees too: the child is a fresh run of the test program, so it
// finds the parent's folder through the environment instead of making its own.
class SharedTempFolder {
  public:
    explicit SharedTempFolder(const char* variable) {
        if (const char* inherited = std::getenv(variable)) {
            path_ = inherited;
            return;
        }
        owned_.emplace();
        path_ = owned_->path();
        env_.set(variable, path_.string());
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::optional<TempFolder> owned_;
    ScopedEnvironment env_;
    std::filesystem::path path_;
};
