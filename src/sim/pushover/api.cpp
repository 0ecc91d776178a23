#include "sim/pushover/api.h"

#include <algorithm>
#include <cstdio>

#include "net/json_writer.h"
#include "sim/form.h"

namespace sim {

namespace {

constexpr std::size_t kMaxMessage = 1024;
constexpr std::size_t kMaxTitle = 250;

}  // namespace

PushoverApi::PushoverApi(EventLog& log, std::uint64_t seed) : log_(log), dice_(seed) {}

std::vector<std::pair<std::string, std::string>> PushoverApi::Exports(
    const std::string& httpBase) const {
  return {{"DIPHARVESTER_PUSHOVER_API", httpBase + "/1"}};
}

std::vector<std::pair<std::string, std::string>> PushoverApi::Credentials() const {
  return {{"Pushover Application Key", kAppToken}, {"Pushover User Key", kUserKey}};
}

std::string PushoverApi::RequestId() {
  // A random (version 4) UUID, as Pushover gives each request.
  const std::uint64_t high = dice_();
  const std::uint64_t low = dice_();
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx",
                static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xffff),
                static_cast<unsigned>(high & 0xfff),
                static_cast<unsigned>(0x8000 | ((low >> 48) & 0x3fff)),
                static_cast<unsigned long long>(low & 0xffffffffffffULL));
  return text;
}

Response PushoverApi::Invalid(const std::string& member, const std::string& error) {
  // Appended piece by piece: GCC 12 at -O3 warns wrongly on chains of std::string's operator+.
  std::string json = "{";
  json.append(net::json::Quote(member));
  json.append(":\"invalid\",\"errors\":[");
  json.append(net::json::Quote(error));
  json.append("],\"status\":0,\"request\":");
  json.append(net::json::Quote(RequestId()));
  json.append("}");
  return Response::Json(std::move(json), 400);
}

Response PushoverApi::Handle(const Request& request) {
  const std::string path = request.Path();
  const bool messages = path == "/1/messages.json";
  const bool validate = path == "/1/users/validate.json";
  if (request.method != "POST" || (!messages && !validate)) return Response::HtmlPage(404);

  // Pushover takes the fields from the form body or the query string.
  FormFields form = DecodeForm(request.body);
  for (auto& field : DecodeForm(request.Query())) form.push_back(std::move(field));
  if (FormValue(form, "token") != kAppToken) {
    return Invalid("token", "application token is invalid");
  }
  if (FormValue(form, "user") != kUserKey) {
    return Invalid("user", validate ? "user key is invalid"
                                    : "user identifier is not a valid user, group, or "
                                      "subscribed user key");
  }
  if (validate) {
    return Response::Json(R"({"status":1,"group":0,"devices":["simulator"],"licenses":["iOS"],)"
                          R"("request":)" +
                          net::json::Quote(RequestId()) + "}");
  }

  Notice notice{FormValue(form, "title"), FormValue(form, "message"), FormValue(form, "priority"),
                Clock::now()};
  if (notice.message.empty()) return Invalid("message", "message cannot be blank");
  if (notice.message.size() > kMaxMessage) {
    return Invalid("message", "message is too long, must be 1024 characters or less");
  }
  if (notice.title.size() > kMaxTitle) {
    return Invalid("title", "title is too long, must be 250 characters or less");
  }
  log_.Write("Pushover", "notice",
             {{"title", notice.title}, {"message", notice.message}, {"priority", notice.priority}});
  notices_.push_back(std::move(notice));

  Response ok = Response::Json(R"({"status":1,"request":)" + net::json::Quote(RequestId()) + "}");
  ok.headers.insert(ok.headers.end(),
                    {{"X-Limit-App-Limit", "10000"},
                     {"X-Limit-App-Remaining",
                      std::to_string(10000 - std::min<std::size_t>(notices_.size(), 10000))},
                     {"X-Limit-App-Reset", "1893456000"}});
  return ok;
}

}  // namespace sim
