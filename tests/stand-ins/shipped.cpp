// The guesser as it ships: no search at all, -1 for every call. The runs that pin the trial driver
// with it never break one of the guesser's checks; the real program's own runs test those.
int homeInRTN(int, int, int, int) { return -1; }
