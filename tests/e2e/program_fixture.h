// The real program against the fake Bitstamp (and a fake Pushover that must stay silent): each
// run starts dipharvester as a child under a pseudo-terminal, with the exchange's address in its
// environment, and types the user's answers at its no-echo prompts.
//
// Every run is checked for what must never happen whatever the command: a crash, a hang, or a
// secret (the typed key, secret or customer id, or any signature the fake received) on standard
// output, standard error or the terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "support/fake_bitstamp.h"
#include "support/fake_pushover.h"

namespace e2e {

// What the user types: distinctive texts, so that a leak cannot hide behind a common word.
inline constexpr char kKey[] = "k3yQ7wXe2e9Lp";
inline constexpr char kSecret[] = "s3cretZr4Vb8Nn2Tq";
inline constexpr char kCustomer[] = "c0stomer51377";

class ProgramFixture : public ::testing::Test {
 protected:
  ProgramFixture();

  // Runs "dipharvester <args>" and types `typed` at its prompts, one line per prompt.
  support::ChildResult Run(const std::vector<std::string>& args,
                           const std::vector<std::string>& typed = {});

  // The three answers to the Bitstamp credential prompts.
  static std::vector<std::string> Credentials() { return {kKey, kSecret, kCustomer}; }

  // Every request reached the fake well-formed and correctly signed.
  void TearDown() override;

  testsupport::FakeBitstamp bitstamp;
  testsupport::FakePushover pushover;
};

// The message of `err` when it is exactly one log line "<date> <time> [ERROR] <file>.cpp:<line>
// <message>"; fails the test and returns "" otherwise. `file` ends the source file's path.
std::string ErrorLineMessage(const std::string& err, std::string_view file);

}  // namespace e2e
