// TEMPORARY: including this header pulls the stand-ins of pending_links.cpp out of the support
// library (the core library that needs them is linked after it). Delete with that file.
#pragma once

namespace testing_support {

int PendingLinksAnchor();
inline const int kPendingLinksAnchor = PendingLinksAnchor();

}  // namespace testing_support
