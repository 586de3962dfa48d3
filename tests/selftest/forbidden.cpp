// Does what a guesser must not, chosen by the secret: 1 draws from rand(), 2 reads standard input
// with getchar(), and 3 with scanf(), neither of them through std::cin; 4 leaves std::cout writing
// numbers with a sign, and 5 closes standard output; 6 to 9 leave std::cout with another
// precision, width, fill character or locale.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <locale>

int homeInRTN(int, int, int secret, int) {
  int answer;
  if (secret == 1)
    std::rand();
  else if (secret == 2)
    std::getchar();
  else if (secret == 3 && std::scanf("%d", &answer) != 1)
    return 2;
  else if (secret == 4)
    std::cout << std::showpos;
  else if (secret == 5)
    std::fclose(stdout);
  else if (secret == 6)
    std::cout.precision(3);
  else if (secret == 7)
    std::cout.width(5);
  else if (secret == 8)
    std::cout.fill('0');
  else if (secret == 9)
    std::cout.imbue(std::locale(std::cout.getloc(), new std::numpunct<char>));
  return 1;
}
