/*
 * Maps an errno value to a message id by a linear search of a fixed table, then takes that id's
 * words in the current message language. A number the table lacks goes through FillMessage, which
 * puts the C library's description and the number itself into a general message.
 */
#include "text/system_error_messages.h"

#include <cerrno>
#include <cstring>

#include "text/messages.h"

namespace velmor {

namespace {

// Holds a message id and not its words, so the table stays constant while the language is looked
// up at each call.
struct SystemErrorRow {
  int number;
  MessageId text;
};

// A table, not a switch: EAGAIN and EWOULDBLOCK, ENOTSUP and EOPNOTSUPP may be one number.
constexpr SystemErrorRow kSystemErrors[] = {
    {EACCES, MessageId::SysAccessDenied},
    {EPERM, MessageId::SysNotPermitted},
    {ENOENT, MessageId::SysNoSuchFile},
    {ENOTDIR, MessageId::SysNotADirectory},
    {EISDIR, MessageId::SysIsADirectory},
    {EROFS, MessageId::SysReadOnlyFileSystem},
    {ENOSPC, MessageId::SysNoSpace},
    {EDQUOT, MessageId::SysQuotaExceeded},
    {EIO, MessageId::SysIoError},
    {EBUSY, MessageId::SysBusy},
    {ETXTBSY, MessageId::SysTextBusy},
    {EAGAIN, MessageId::SysTryAgain},
    {EWOULDBLOCK, MessageId::SysTryAgain},
    {ENAMETOOLONG, MessageId::SysNameTooLong},
    {ELOOP, MessageId::SysTooManyLinks},
    {EMFILE, MessageId::SysTooManyOpenFiles},
    {ENFILE, MessageId::SysTooManyOpenFilesInSystem},
    {EFBIG, MessageId::SysFileTooLarge},
    {EINVAL, MessageId::SysInvalidArgument},
    {EINTR, MessageId::SysInterrupted},
    {ENXIO, MessageId::SysNoSuchDeviceOrAddress},
    {ENODEV, MessageId::SysNoSuchDevice},
    {EOVERFLOW, MessageId::SysOverflow},
    {EXDEV, MessageId::SysCrossDevice},
    {ESTALE, MessageId::SysStaleHandle},
    {EEXIST, MessageId::SysFileExists},
    {ENOLCK, MessageId::SysNoLocks},
    {ENOTSUP, MessageId::SysNotSupported},
    {EOPNOTSUPP, MessageId::SysNotSupported},
    {ENOMEM, MessageId::SysOutOfMemory},
    {EPIPE, MessageId::SysBrokenPipe},
    {EBADF, MessageId::SysBadDescriptor},
};

}  // namespace

// The number is an argument and errno is not read here, so a caller has to save errno before
// another call can overwrite it.
std::string SystemErrorText(int errorNumber) {
  // The first match wins. Where two names share one number, both rows carry the same message, so
  // their order doesn't matter.
  for (const SystemErrorRow& row : kSystemErrors) {
    if (row.number == errorNumber) return MessageText(row.text);
  }
  // The C library's words (in the C locale: English) with the number, which names it in any language.
  return FillMessage(MessageId::SysOther,
                     {{"reason", std::strerror(errorNumber)}, {"number", std::to_string(errorNumber)}});
}

}  // namespace velmor
