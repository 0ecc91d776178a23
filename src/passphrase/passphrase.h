// The prompt for secrets: API keys, secrets and Pushover keys are typed at every start and never
// echoed or stored.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "net/result.h"

namespace passphrase {

// Asks for the secret called `name`; what the program calls Read through, so tests can answer.
using Prompt = std::function<net::Result<std::string>(std::string_view name)>;

// Writes "Please enter your <name>: " to the controlling terminal (else standard error) and
// reads one line without echo (from the terminal, else standard input), line end removed. The
// process is made non-dumpable first (KeepOutOfReach), and the line is read without leaving
// copies of it behind in freed memory.
net::Result<std::string> Read(std::string_view name);

// Makes the process non-dumpable for the rest of its life: no core file is written, and no other
// process of the user can read its memory (/proc/<pid>/mem, ptrace). Called before the first
// secret is typed, by every command that asks for one.
void KeepOutOfReach();

}  // namespace passphrase
