// Ends at once by abort(), as a guesser does with an uncaught exception or a failed assert.
#include <cstdlib>

int main() { std::abort(); }
