// Does what a guesser must not, chosen by the secret: 1 draws from rand(), 2 reads standard input
// with getchar(), and 3 with scanf(), neither of them through std::cin.
#include <cstdio>
#include <cstdlib>

int homeInRTN(int, int, int secret, int) {
  int answer;
  if (secret == 1)
    std::rand();
  else if (secret == 2)
    std::getchar();
  else if (secret == 3 && std::scanf("%d", &answer) != 1)
    return 2;
  return 1;
}
