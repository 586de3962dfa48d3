// Measures how many guesses a range guesser needs, on average, to find a secret in 1..N.
#include <cmath>
#include <cstdlib>
#include <iostream>

[[noreturn]] static void failPrecondition(const char *errorLine) {
  std::cout << errorLine << std::endl;
  std::exit(EXIT_FAILURE);
}

int homeInRTN(int low, int high, int secret, [[maybe_unused]] int guessCount) {
  if (low > high)
    failPrecondition("Error: low is > high. This should not happen!");
  if (secret < low || secret > high)
    failPrecondition("Error: secret is out of range. This should not happen!");
  return -1;
}

// A bound of 0 would divide by zero; it draws as a bound of 1 would, so that the guesser is the
// one to reject the empty range, as it does for any bound below 1.
static int drawSecret(int N) {
  int divisor = N == 0 ? 1 : N;
  return std::rand() % divisor + 1;
}

int main() {
  int N = 1024;
  std::cout << "What value of N would you like to use for the upper bound? (ex: 1024) ";
  std::cin >> N;
  std::cout << "Ok, I will only pick secrets between between 1 and " << N << "(inclusive)"
            << std::endl;

  std::srand(0);
  std::cout << "\nBy the way... the log2(" << N << ") = " << std::log2(static_cast<double>(N))
            << " (maximum guesses required for divide and conquer of integers)" << std::endl;

  std::cout << "\nNow, how many trials would you like to run to calculate an average performance "
               "for your solution? (ex: 1000 ) ";
  int maxTrials = 10000;
  std::cin >> maxTrials;

  // A slow guesser's counts can add up past the largest int over many trials.
  long long totalGuesses = 0;
  for (int trialCount = 0; trialCount < maxTrials; ++trialCount) {
    int secret = drawSecret(N);
    std::cout << "Secret # " << trialCount << " == " << secret << std::endl;
    int guessCount = homeInRTN(1, N, secret, 0);
    std::cout << "   guessed in " << guessCount << " guesses" << std::endl;
    totalGuesses += guessCount;
  }

  double average = static_cast<double>(totalGuesses) / static_cast<double>(maxTrials);
  std::cout << " Average Guesses for " << maxTrials << " separate trials == " << average
            << std::endl;
  if (average < 1.0)
    std::cout << "\nHmmm...Either you have a bug.. or you are getting an A+ in this class!! (you "
                 "guessed in less than 1 guess, on average)"
              << std::endl;
  std::cout << "Goodbye" << std::endl;

  // Every line was flushed as it ended, so a failed write has already shown on the stream.
  return std::cout ? EXIT_SUCCESS : EXIT_FAILURE;
}
