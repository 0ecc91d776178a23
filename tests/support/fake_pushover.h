// A fake Pushover API (version 1) over HTTPS with the test CA, answering in the shapes of
// Pushover's documented replies:
//
//   POST /1/users/validate.json  valid keys: 200 {"status":1,"group":0,"devices":[...],...}
//                                else:       400 {"user":"invalid","errors":[...],"status":0,...}
//   POST /1/messages.json        valid keys: 200 {"status":1,"request":...} with the
//                                            X-Limit-App-Limit/-Remaining/-Reset headers
//                                else:       400 {"user":"invalid","errors":[...],"status":0,...}
//
// Valid keys are kAppToken and kUserKey. Use it with
//   net::HttpClient http({.caFile = testsupport::TestCertificates().caFile});
//   notify::Pushover api{&http, pushover.BaseUrl()};
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/fake_http_server.h"
#include "support/url_form.h"

namespace testsupport {

class FakePushover {
 public:
  static constexpr char kAppToken[] = "azGDORePK8gMaC0QOYAMyEEuzJnyUi";
  static constexpr char kUserKey[] = "uQiRzpo4DXghDmr9QzzfQu27cmVRsG";

  FakePushover();

  // "https://127.0.0.1:<port>/1", the API base to hand to notify::Pushover.
  std::string BaseUrl() const;
  // Every request received, in order.
  std::vector<FakeRequest> Requests() const { return server_.Requests(); }
  // The decoded forms of the messages.json requests made with the valid keys, in order.
  std::vector<FormFields> Messages() const;
  // Replaces the documented behaviour above with `handler` (to send faults).
  void SetHandler(FakeHandler handler) { server_.SetHandler(std::move(handler)); }
  // The documented behaviour above, for a handler that changes only some replies.
  static FakeResponse Documented(const FakeRequest& request);

 private:
  FakeHttpServer server_;
};

}  // namespace testsupport
