/*
 * Chooses a message for an error code by one of two routes. On Windows a code of the system
 * category is looked up by its number; other codes, and all codes elsewhere, are compared with the
 * portable conditions of the standard library. A code that its route does not know becomes
 * SystemOther and carries its number, so the user still has something to look up. The routes do
 * not back each other up: a Windows system code missing from the switch is not tried against the
 * portable rows.
 */
#include "core/messages/SystemErrors.h"

#include <optional>

namespace larkspan::core {

namespace {

using enum MessageId;

// Rows are tried from the top and the first match wins. Several conditions may share an id where
// the user needs no finer distinction, such as the two limits on open files.
std::optional<MessageId> IdOfPortableCode(const std::error_code& code) {
  struct Row {
    std::errc condition;
    MessageId id;
  };
  static constexpr Row kRows[] = {
      {std::errc::no_such_file_or_directory, SystemNotFound},
      {std::errc::no_such_device_or_address, SystemNotFound},
      {std::errc::permission_denied, SystemAccessDenied},
      {std::errc::operation_not_permitted, SystemNotPermitted},
      {std::errc::read_only_file_system, SystemReadOnlyFileSystem},
      {std::errc::no_space_on_device, SystemNoSpace},
      {std::errc::file_too_large, SystemNoSpace},
      {std::errc::is_a_directory, SystemIsAFolder},
      {std::errc::not_a_directory, SystemNotAFolder},
      {std::errc::too_many_symbolic_link_levels, SystemTooManyLinks},
      {std::errc::too_many_links, SystemTooManyLinks},
      {std::errc::file_exists, SystemFileExists},
      {std::errc::device_or_resource_busy, SystemBusy},
      {std::errc::text_file_busy, SystemBusy},
      {std::errc::resource_unavailable_try_again, SystemBusy},
      {std::errc::filename_too_long, SystemNameTooLong},
      {std::errc::io_error, SystemInputOutput},
      {std::errc::too_many_files_open, SystemTooManyOpenFiles},
      {std::errc::too_many_files_open_in_system, SystemTooManyOpenFiles},
      {std::errc::cross_device_link, SystemCrossDevice},
      {std::errc::directory_not_empty, SystemFolderNotEmpty},
      {std::errc::invalid_argument, SystemInvalidName},
      {std::errc::broken_pipe, SystemReaderGone},
      {std::errc::bad_file_descriptor, SystemClosedHandle},
      {std::errc::not_enough_memory, OutOfMemory},
  };
  for (const Row& row : kRows) {
    // Comparing a code with a std::errc asks the code's category for equivalence, not just for an
    // equal number. On Linux, system code 2 thus equals no_such_file_or_directory and gives
    // SystemNotFound.
    if (code == row.condition) return row.id;
  }
  // A code of 0, which means success, also ends here and is worded as SystemOther with 0.
  return std::nullopt;
}

#ifdef _WIN32
// The Win32 codes (and those the system derives from an NTSTATUS) that the file layer meets,
// by number: the standard library maps few of them to a portable condition.
std::optional<MessageId> IdOfWin32Code(int code) {
  switch (code) {
    // A missing folder on the way, or a network path or share that cannot be found, reads the same
    // as a missing file.
    case 2:    // ERROR_FILE_NOT_FOUND
    case 3:    // ERROR_PATH_NOT_FOUND
    case 53:   // ERROR_BAD_NETPATH
    case 67:   // ERROR_BAD_NET_NAME
    case 161:  // ERROR_BAD_PATHNAME
      return SystemNotFound;
    case 5:     // ERROR_ACCESS_DENIED
    case 1920:  // ERROR_CANT_ACCESS_FILE
      return SystemAccessDenied;
    case 19:  // ERROR_WRITE_PROTECT
      return SystemReadOnlyFileSystem;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      return SystemNoSpace;
    case 267:  // ERROR_DIRECTORY
      return SystemNotAFolder;
    case 1921:  // ERROR_CANT_RESOLVE_FILENAME
      return SystemTooManyLinks;
    case 80:   // ERROR_FILE_EXISTS
    case 183:  // ERROR_ALREADY_EXISTS
      return SystemFileExists;
    // The file is open or locked elsewhere, or the resource is in use; all three read as busy.
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
    case 170:  // ERROR_BUSY
      return SystemBusy;
    case 206:  // ERROR_FILENAME_EXCED_RANGE
    // Despite its name, the system words this code as a file name that is too long.
    case 111:  // ERROR_BUFFER_OVERFLOW
      return SystemNameTooLong;
    case 23:    // ERROR_CRC
    case 29:    // ERROR_WRITE_FAULT
    case 30:    // ERROR_READ_FAULT
    case 1117:  // ERROR_IO_DEVICE
      return SystemInputOutput;
    case 4:  // ERROR_TOO_MANY_OPEN_FILES
      return SystemTooManyOpenFiles;
    case 17:  // ERROR_NOT_SAME_DEVICE
      return SystemCrossDevice;
    case 145:  // ERROR_DIR_NOT_EMPTY
      return SystemFolderNotEmpty;
    case 123:  // ERROR_INVALID_NAME
      return SystemInvalidName;
    case 109:  // ERROR_BROKEN_PIPE
    case 232:  // ERROR_NO_DATA: the pipe is being closed
      return SystemReaderGone;
    case 6:  // ERROR_INVALID_HANDLE
      return SystemClosedHandle;
    case 8:   // ERROR_NOT_ENOUGH_MEMORY
    case 14:  // ERROR_OUTOFMEMORY
      return OutOfMemory;
    // The request is not one that the device or file system carries out, so it reads as not
    // permitted rather than as denied access.
    case 1:   // ERROR_INVALID_FUNCTION
    case 50:  // ERROR_NOT_SUPPORTED
      return SystemNotPermitted;
  }
  return std::nullopt;
}
#endif

}  // namespace

Message SystemErrorMessage(const std::error_code& code) {
#ifdef _WIN32
  // The category is checked before the number because the same number means different things: 17
  // is "file exists" as an errno value but ERROR_NOT_SAME_DEVICE in Win32, and 5 is an
  // input/output error against ERROR_ACCESS_DENIED.
  if (code.category() == std::system_category()) {
    if (std::optional<MessageId> id = IdOfWin32Code(code.value())) return Message(*id);
    return Message(SystemOther, {code.value()});
  }
#endif
  if (std::optional<MessageId> id = IdOfPortableCode(code)) return Message(*id);
  return Message(SystemOther, {code.value()});
}

}  // namespace larkspan::core
