// A compile without end: it includes a file that never ends.
#include "/dev/zero"
