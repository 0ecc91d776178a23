// dipharvester-sim: stands in for the exchanges and Pushover on loopback.
#include <cstdio>

int main() {
  std::puts("{\"exchange\":\"sim\",\"event\":\"ready\"}");
  return 0;
}
