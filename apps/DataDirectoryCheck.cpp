#include "DataDirectoryCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

namespace sweetshop::app {

std::optional<std::string> DataDirectoryProblem(const std::filesystem::path& directory) {
  const std::string shown = directory.string();
  std::error_code error;
  const auto status = std::filesystem::status(directory, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_directory(status))
    return fmt::format(
        "the data directory {} is a file, not a folder; choose another with "
        "--data-dir",
        shown);
  if (!std::filesystem::exists(status)) {
    // A folder on the way that is a file: name it, that is what the player must move.
    for (std::filesystem::path up = directory.parent_path(); !up.empty() && up != up.parent_path();
         up = up.parent_path()) {
      const auto upStatus = std::filesystem::status(up, error);
      if (std::filesystem::exists(upStatus) && !std::filesystem::is_directory(upStatus))
        return fmt::format("the data directory {} cannot be made: {} is a file, not a folder",
                           shown, up.string());
    }
    std::filesystem::create_directories(directory, error);
    if (error)
      return fmt::format("the data directory {} cannot be made: {}", shown, error.message());
  }
  // A real write, since permissions alone do not tell (a read-only mount, a full quota).
  const std::string probe =
      (directory / fmt::format(".sweetshop-write-test-{}", ::getpid())).string();
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int cause = errno;
    return fmt::format("the data directory {} cannot be written: {}", shown,
                       std::error_code(cause, std::generic_category()).message());
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return std::nullopt;
}

}  // namespace sweetshop::app
