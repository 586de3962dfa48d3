// The guesser of main.cpp, homeInRTN, as the programs that call it directly reach it
// (guesser_of_main.cpp), whether or not main.cpp gives it external linkage.
#pragma once

int callGuesser(int low, int high, int secret, int guessCount);
