// Where this build put the programs under test, where the test sources are, and the version the
// program reports. The build writes these into a small file of its own, so that no other compiled
// test depends on the folder the clone sits in (and so a compiler cache serves clones in any
// folder alike).
#pragma once

namespace testsupport {

const char* BotProgram();    // the dipharvester program
const char* SimProgram();    // the exchange simulator, dipharvester-sim
const char* SupportDir();    // tests/support/ of the source tree
const char* BotVersion();    // the version the program reports, as the build defines it

}  // namespace testsupport
