#include "support/fake_pushover.h"

#include "support/test_tls.h"

namespace testsupport {
namespace {

constexpr char kRequestId[] = "\"request\":\"5042853c-402d-4a18-abcb-168734a801de\"";

FakeResponse Invalid(const char* member, const char* error) {
  return FakeResponse::Json(std::string("{\"") + member + "\":\"invalid\",\"errors\":[\"" + error +
                                "\"],\"status\":0," + kRequestId + "}",
                            400);
}

}  // namespace

FakeResponse FakePushover::Documented(const FakeRequest& request) {
  FormFields form = DecodeForm(request.body);
  bool validToken = FormValue(form, "token") == kAppToken;
  bool validUser = FormValue(form, "user") == kUserKey;
  if (request.method == "POST" && request.Path() == "/1/users/validate.json") {
    if (!validToken) return Invalid("token", "application token is invalid");
    if (!validUser) return Invalid("user", "user key is invalid");
    return FakeResponse::Json(
        std::string(R"({"status":1,"group":0,"devices":["iphone","nexus5x"],)") +
        R"("licenses":["iOS","Android"],)" + kRequestId + "}");
  }
  if (request.method == "POST" && request.Path() == "/1/messages.json") {
    if (!validToken) return Invalid("token", "application token is invalid");
    if (!validUser)
      return Invalid("user", "user identifier is not a valid user, group, or subscribed user key");
    if (FormValue(form, "message").empty()) return Invalid("message", "message cannot be blank");
    FakeResponse ok = FakeResponse::Json(std::string("{\"status\":1,") + kRequestId + "}");
    ok.headers.insert(ok.headers.end(), {{"X-Limit-App-Limit", "10000"},
                                         {"X-Limit-App-Remaining", "7496"},
                                         {"X-Limit-App-Reset", "1393653600"}});
    return ok;
  }
  return FakeResponse{404, {{"Content-Type", "text/html"}}, "<html>not found</html>"};
}

FakePushover::FakePushover() : server_(&FakePushover::Documented, TestCertificates().server) {}

std::string FakePushover::BaseUrl() const {
  return server_.BaseUrl() + "/1";
}

std::vector<FormFields> FakePushover::Messages() const {
  std::vector<FormFields> messages;
  for (const auto& request : server_.Requests()) {
    if (request.Path() != "/1/messages.json") continue;
    FormFields form = DecodeForm(request.body);
    if (FormValue(form, "token") == kAppToken && FormValue(form, "user") == kUserKey)
      messages.push_back(form);
  }
  return messages;
}

}  // namespace testsupport
