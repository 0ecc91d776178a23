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

// Everything secret of the requests `bitstamp` received so far: what the user types, and every
// signature made with it.
std::vector<std::string> Secrets(const testsupport::FakeBitstamp& bitstamp);

class ProgramFixture : public ::testing::Test {
 protected:
  // The btceur market trades at 7000 with a 24-hour high of 7500; its book's bids aggregate in
  // steps of 10 to 7100 (10), 6850 (3), 6700 (5), 6500 (2), 6300 (1), 6100 (0.5) and 4800 (8), and
  // its asks in steps of 0.1 to 7100.4 (0.75), 7100.7 (1.25) and 7101.3 (2).
  ProgramFixture();

  // Runs "dipharvester <args>" and types `typed` at its prompts, one line per prompt.
  testsupport::ChildResult Run(const std::vector<std::string>& args,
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
