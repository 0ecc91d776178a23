#include "sim/http_types.h"

#include <strings.h>

namespace sim {

std::string Request::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return {};
}

std::string Request::Path() const {
  return target.substr(0, target.find('?'));
}

std::string Request::Query() const {
  const auto mark = target.find('?');
  return mark == std::string::npos ? std::string{} : target.substr(mark + 1);
}

Response Response::Json(std::string json, unsigned status) {
  return {status, {{"Content-Type", "application/json"}}, std::move(json)};
}

Response Response::HtmlPage(unsigned status) {
  std::string title = std::to_string(status);
  switch (status) {
    case 400:
      title += " Bad Request";
      break;
    case 404:
      title += " Not Found";
      break;
    case 500:
      title += " Internal Server Error";
      break;
    case 502:
      title += " Bad Gateway";
      break;
    case 503:
      title += " Service Temporarily Unavailable";
      break;
    case 504:
      title += " Gateway Time-out";
      break;
    default:
      break;
  }
  std::string body = "<html>\r\n<head><title>" + title +
                     "</title></head>\r\n<body>\r\n<center><h1>" + title +
                     "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
  return {status, {{"Content-Type", "text/html"}}, std::move(body)};
}

}  // namespace sim
