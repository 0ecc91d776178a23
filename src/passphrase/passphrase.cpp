// The secret prompt: the question goes to the controlling terminal (standard error when there is
// none), the answer is read byte by byte with echo off until the line feed, from the terminal or
// else standard input. Reading single bytes takes nothing from standard input beyond the answer.
#include "passphrase/passphrase.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "net/secret.h"
#include "passphrase/echo_off.h"

namespace passphrase {
namespace {

// Where the prompt goes and the answer comes from; closes the terminal device it opened.
class Channel {
 public:
  Channel() : tty_(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~Channel() {
    if (tty_ >= 0) close(tty_);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  int In() const { return tty_ >= 0 ? tty_ : STDIN_FILENO; }
  int Out() const { return tty_ >= 0 ? tty_ : STDERR_FILENO; }

 private:
  int tty_;
};

// Best effort, as a prompt is: a failed write shows up as a failed read soon enough.
void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Room for any API secret at once, so that the answer's buffer seldom has to grow.
constexpr std::size_t kAnswerRoom = 256;

// Appends `byte` to `answer`; when the buffer must grow, the old one is wiped before it is freed.
void Append(std::string& answer, char byte) {
  if (answer.size() == answer.capacity()) {
    std::string larger;
    larger.reserve(2 * answer.capacity());
    larger = answer;
    net::Wipe(answer);
    answer.swap(larger);
  }
  answer += byte;
}

// One line without its line end; carriage returns are dropped. End of input after some bytes
// ends the answer; end of input before any byte is an error.
net::Result<std::string> ReadLine(int fd) {
  std::string answer;
  answer.reserve(kAnswerRoom);
  for (;;) {
    char byte = 0;
    ssize_t got = read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      net::Wipe(answer);
      return net::Fail(SystemError(errno));
    }
    if (got == 0) {
      if (answer.empty()) return net::Fail("passphrase: end of input");
      return answer;
    }
    if (byte == '\n') return answer;
    if (byte != '\r') Append(answer, byte);
  }
}

}  // namespace

void KeepOutOfReach() {
  // Cannot fail for these arguments; a kernel without it leaves nothing better to do.
  (void)prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L);
}

net::Result<std::string> Read(std::string_view name) {
  // One prompt at a time: the terminal mode and the signal handlers are process-wide.
  static std::mutex prompting;
  std::lock_guard lock(prompting);
  KeepOutOfReach();

  Channel channel;
  WriteAll(channel.Out(), "Please enter your " + std::string(name) + ": ");
  net::Result<std::string> answer;
  {
    auto quiet = EchoOff::Start(channel.In());
    if (!quiet) return net::Fail(quiet.error());
    answer = ReadLine(channel.In());
  }  // the terminal's mode is back before anything else happens
  if (answer) WriteAll(channel.Out(), "\n");
  return answer;
}

}  // namespace passphrase
