#include "support/fake_pushover.h"

#include "support/test_tls.h"

namespace testsupport {
namespace {

constexpr char kRequestId[] = "\"request\":\"5042853c-402d-4a18-abcb-168734a801de\"";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Field(const FormFields& form, std::string_view name) {
  for (const auto& [key, value] : form) {
    if (key == name) return value;
  }
  return {};
}

FakeResponse Invalid(const char* member, const char* error) {
  return FakeResponse::Json(std::string("{\"") + member + "\":\"invalid\",\"errors\":[\"" + error +
                                "\"],\"status\":0," + kRequestId + "}",
                            400);
}

}  // namespace

FormFields DecodeForm(const std::string& body) {
  FormFields fields;
  std::string_view rest = body;
  while (!rest.empty()) {
    std::string_view pair = rest.substr(0, rest.find('&'));
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    std::size_t equals = pair.find('=');
    fields.emplace_back(Unescape(pair.substr(0, equals)),
                        equals == std::string_view::npos ? "" : Unescape(pair.substr(equals + 1)));
  }
  return fields;
}

FakeResponse FakePushover::Documented(const FakeRequest& request) {
  FormFields form = DecodeForm(request.body);
  bool validToken = Field(form, "token") == kAppToken;
  bool validUser = Field(form, "user") == kUserKey;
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
    if (Field(form, "message").empty()) return Invalid("message", "message cannot be blank");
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
    if (Field(form, "token") == kAppToken && Field(form, "user") == kUserKey)
      messages.push_back(form);
  }
  return messages;
}

}  // namespace testsupport
