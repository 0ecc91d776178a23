#include "support/websocket_server.h"

#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/build_paths.h"

namespace testsupport {
namespace {

// Debian's own Python, which has python3-websockets; another python3 may come first on PATH.
constexpr const char* kPython = "/usr/bin/python3";

std::string WriteFile(const std::string& text) {
  std::string path = (std::filesystem::temp_directory_path() / "ws-test-XXXXXX").string();
  const int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace

WebSocketServer::WebSocketServer(const WebSocketServerOptions& options) : tls_(options.tls) {
  ChildOptions child;
  child.args = {std::string(SupportDir()) + "/websocket_server.py"};
  if (options.tls) {
    files_.push_back(WriteFile(options.tls->certificatePem));
    files_.push_back(WriteFile(options.tls->privateKeyPem));
    child.args.insert(child.args.end(), {"--cert", files_[0], "--key", files_[1]});
  }
  if (!options.scenario.empty()) {
    files_.push_back(WriteFile(options.scenario));
    child.args.insert(child.args.end(), {"--scenario", files_.back()});
  }
  child.timeout = std::chrono::minutes(10);
  child_.emplace(kPython, child);
  if (!child_->WaitFor(Stream::Out, "\n")) return;
  const std::string& out = child_->Captured(Stream::Out);
  if (!out.starts_with("PORT ")) return;
  const char* digits = out.data() + 5;
  std::from_chars(digits, out.data() + out.size(), port_);
}

WebSocketServer::~WebSocketServer() {
  child_.reset();
  for (const std::string& file : files_) std::remove(file.c_str());
}

std::string WebSocketServer::Url(const std::string& path) const {
  return std::string(tls_ ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string WebSocketServer::Output() {
  child_->WaitFor(Stream::Out, "\n", 1);
  return child_->Captured(Stream::Out) + child_->Captured(Stream::Err);
}

std::vector<WebSocketServer::Received> WebSocketServer::WaitForMessages(int count) {
  child_->WaitFor(Stream::Out, "\nRECV ", count);
  std::vector<Received> received;
  std::istringstream lines(child_->Captured(Stream::Out));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("RECV ")) continue;
    Received one;
    const std::size_t space = line.find(' ', 5);
    std::from_chars(line.data() + 5, line.data() + space, one.connection);
    one.message = line.substr(space + 1);
    received.push_back(std::move(one));
  }
  return received;
}

}  // namespace testsupport
