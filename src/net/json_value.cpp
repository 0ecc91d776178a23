#include "net/json_value.h"

#include <simdjson.h>

namespace net::json {

const Value* Value::Find(std::string_view name) const {
  const Object* object = AsObject();
  if (object == nullptr) return nullptr;
  for (const auto& [key, value] : *object) {
    if (key == name) return &value;
  }
  return nullptr;
}

namespace {

Value Convert(simdjson::dom::element element) {
  using simdjson::dom::element_type;
  switch (element.type()) {
    case element_type::ARRAY: {
      Array array;
      simdjson::dom::array items;
      if (element.get(items) != simdjson::SUCCESS) break;
      for (simdjson::dom::element item : items) {
        array.push_back(Convert(item));
      }
      return array;
    }
    case element_type::OBJECT: {
      Object object;
      simdjson::dom::object fields;
      if (element.get(fields) != simdjson::SUCCESS) break;
      for (simdjson::dom::key_value_pair field : fields) {
        object.emplace_back(std::string(field.key), Convert(field.value));
      }
      return object;
    }
    case element_type::INT64:
      return element.get_int64().value_unsafe();
    case element_type::UINT64:
      // Only integers above the signed range land here; as JSON numbers they are read as floats,
      // so that the loose accessors treat them as the numbers they are.
      return static_cast<double>(element.get_uint64().value_unsafe());
    case element_type::DOUBLE:
      return element.get_double().value_unsafe();
    case element_type::STRING:
      return std::string(element.get_string().value_unsafe());
    case element_type::BOOL:
      return element.get_bool().value_unsafe();
    case element_type::NULL_VALUE:
      break;
  }
  return Value{};
}

}  // namespace

Result<Value> Parse(std::string_view text) {
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (auto error = parser.parse(text.data(), text.size()).get(root); error != simdjson::SUCCESS) {
    return Fail(std::string("json: ") + simdjson::error_message(error));
  }
  return Convert(root);
}

}  // namespace net::json
