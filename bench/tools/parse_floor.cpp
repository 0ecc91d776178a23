// The floor of reading a reply: one simdjson parse of a file's bytes and nothing else, timed by
// scripts/bench beside whole commands that read the same bytes. Prints nothing; exit code 1 when
// the file cannot be read or is not JSON.
#include <simdjson.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: parse_floor FILE\n");
    return 2;
  }
  simdjson::padded_string body;
  if (simdjson::padded_string::load(argv[1]).get(body) != simdjson::SUCCESS) return 1;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  return parser.parse(body).get(root) == simdjson::SUCCESS ? 0 : 1;
}
