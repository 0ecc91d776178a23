/*
 * Reports errors through a callback whose pointer may be null or whose function may be empty; the
 * result is 1 either way.
 */
#include "command/command.h"

namespace command {

int CommandMeta::ReturnError(const net::Error& err, std::source_location where) const {
  if (CallBack != nullptr && *CallBack) {
    (*CallBack)(where.file_name(), static_cast<int>(where.line()), err);
  }
  return 1;
}

}  // namespace command
