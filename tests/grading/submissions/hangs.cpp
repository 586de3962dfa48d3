// Never returns on the range 1..10, as a search that stops narrowing does.
#include <chrono>
#include <thread>

#define MISBEHAVE(low, high, secret)                                                               \
  while (low == 1 && high == 10)                                                                   \
  std::this_thread::sleep_for(std::chrono::seconds(1))
