// Does not compile: it names a count that it never declared.
#define MISBEHAVE(low, high, secret) return guesses
