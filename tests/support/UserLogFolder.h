// Points the user's own log folder (see core::UserLogFolder) at a test's folder while in scope.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace larkspan::testing {

class UserLogFolderBase {
 public:
  // Logs then go to `base`/larkspan/logs, or on Windows `base`\Larkspan\Logs.
  explicit UserLogFolderBase(const std::filesystem::path& base) : base_(base) {
    if (const char* value = std::getenv(kVariable)) before_ = value;
    Set(base.string().c_str());
  }
  ~UserLogFolderBase() { before_ ? Set(before_->c_str()) : Unset(); }
  UserLogFolderBase(const UserLogFolderBase&) = delete;
  UserLogFolderBase& operator=(const UserLogFolderBase&) = delete;

  // The folder the logs then go to.
  std::filesystem::path logs() const { return LogsBelow(base_); }
  static std::filesystem::path LogsBelow(const std::filesystem::path& base) {
#ifdef _WIN32
    return base / "Larkspan" / "Logs";
#else
    return base / "larkspan" / "logs";
#endif
  }

 private:
#ifdef _WIN32
  static constexpr const char* kVariable = "LOCALAPPDATA";
  static void Set(const char* value) {
    _putenv_s(kVariable, value);
  }
  static void Unset() {
    _putenv_s(kVariable, "");
  }
#else
  static constexpr const char* kVariable = "XDG_STATE_HOME";
  static void Set(const char* value) {
    setenv(kVariable, value, 1);
  }
  static void Unset() {
    unsetenv(kVariable);
  }
#endif
  std::filesystem::path base_;
  std::optional<std::string> before_;
};

}  // namespace larkspan::testing
