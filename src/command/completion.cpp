// Completion works with bash's "complete -C": bash runs the program with COMP_LINE (the line
// typed so far) and COMP_POINT (the cursor) in the environment and offers the lines it prints.
#include "command/completion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace command {

namespace {

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    i = text.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t", i), text.size());
    words.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

// The "--name" words of a help text, in order, each once.
std::vector<std::string> OptionsOfHelp(const std::string& help) {
  std::vector<std::string> options{"--help"};
  for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < help.size() && (std::islower(static_cast<unsigned char>(help[end])) != 0)) ++end;
    const std::string option = help.substr(at, end - at);
    if (end > at + 2 && std::ranges::find(options, option) == options.end()) {
      options.push_back(option);
    }
  }
  return options;
}

std::vector<std::string> Matching(const std::vector<std::string>& all, std::string_view prefix) {
  std::vector<std::string> matches;
  for (const std::string& candidate : all) {
    if (candidate.starts_with(prefix)) matches.push_back(candidate);
  }
  return matches;
}

// The shell reads the completion line as a command; a path of these characters needs no quoting.
bool IsPlainShellWord(std::string_view word) {
  return !word.empty() && std::ranges::all_of(word, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._+-,:@%").find(c) != std::string_view::npos;
  });
}

net::Result<std::string> BashrcPath(const char* home) {
  if (home == nullptr || *home != '/') return net::Fail("completion: HOME is not set");
  return std::string(home) + "/.bashrc";
}

// The whole file; empty when it does not exist.
net::Result<std::string> ReadFile(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return std::string{};
  std::ifstream in(path, std::ios::binary);
  if (ec || status.type() != std::filesystem::file_type::regular || !in) {
    return net::Fail("completion: cannot read " + path);
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return net::Fail("completion: cannot read " + path);
  return text.str();
}

// Whether `line` is a completion line of ours for `name`: "complete -C <program> <name>".
bool IsCompletionLine(std::string_view line, const std::string& name) {
  const std::vector<std::string> words = SplitWords(line);
  return words.size() == 4 && words[0] == "complete" && words[1] == "-C" && words[3] == name;
}

}  // namespace

std::vector<std::string> CompletionCandidates(const std::string& line, const char* point,
                                              const Commands& commands) {
  std::string_view typed = line;
  std::size_t cursor = 0;
  if (point != nullptr) {
    const char* end = point + std::char_traits<char>::length(point);
    const auto [ptr, ec] = std::from_chars(point, end, cursor);
    if (ec == std::errc{} && ptr == end && cursor <= typed.size()) typed = typed.substr(0, cursor);
  }
  std::vector<std::string> words = SplitWords(typed);
  const bool atNewWord = typed.empty() || typed.back() == ' ' || typed.back() == '\t';
  const std::string current = atNewWord || words.empty() ? std::string{} : words.back();
  if (!atNewWord && !words.empty()) words.pop_back();
  // Words[0] is the program; the command word is the first complete word without a dash.
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i] == "--") return {};
    if (words[i].starts_with('-')) continue;
    const auto found = commands.find(words[i]);
    if (found == commands.end()) return {};
    return Matching(OptionsOfHelp(found->second()->Help()), current);
  }
  std::vector<std::string> all;
  for (const auto& [word, factory] : commands) all.push_back(word);
  for (const char* option :
       {"--autocomplete-install", "--autocomplete-uninstall", "--help", "--version"}) {
    all.emplace_back(option);
  }
  return Matching(all, current);
}

net::Status InstallBashCompletion(const char* home, const std::string& executable,
                                  const std::string& name) {
  const auto path = BashrcPath(home);
  if (!path) return net::Fail(path.error());
  if (!IsPlainShellWord(executable) || !IsPlainShellWord(name)) {
    return net::Fail("completion: the program's path needs shell quoting");
  }
  const auto text = ReadFile(*path);
  if (!text) return net::Fail(text.error());
  const std::string line = "complete -C " + executable + " " + name;
  std::istringstream lines(*text);
  for (std::string existing; std::getline(lines, existing);) {
    if (existing == line) return {};
  }
  std::ofstream out(*path, std::ios::binary | std::ios::app);
  if (!text->empty() && text->back() != '\n') out << '\n';
  out << line << '\n';
  out.close();
  if (!out) return net::Fail("completion: cannot write " + *path);
  return {};
}

net::Status UninstallBashCompletion(const char* home, const std::string& name) {
  const auto path = BashrcPath(home);
  if (!path) return net::Fail(path.error());
  const auto text = ReadFile(*path);
  if (!text) return net::Fail(text.error());
  std::string kept;
  bool removed = false;
  for (std::size_t start = 0; start < text->size();) {
    const std::size_t end = std::min(text->find('\n', start), text->size());
    const std::string_view line = std::string_view(*text).substr(start, end - start);
    if (IsCompletionLine(line, name)) {
      removed = true;
    } else {
      kept.append(*text, start, std::min(end + 1, text->size()) - start);
    }
    start = end + 1;
  }
  if (!removed) return {};
  // Written in place, not renamed over, so that a ~/.bashrc that is a link stays one.
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out << kept;
  out.close();
  if (!out) return net::Fail("completion: cannot write " + *path);
  return {};
}

}  // namespace command
