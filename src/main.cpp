#include <cstdio>

int main() {
  std::puts("0.0.3");
  return 0;
}
