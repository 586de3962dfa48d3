// The checker's modes, each in a file of its own: a run judged (checker.cpp), what it says after
// the tests (after_tests.cpp), and its own tests of what needs a real process (expect.cpp).
#pragma once

#include "judge.h"
#include "notes.h"
#include "options.h"

constexpr int failStatus = 1;

int check(const Options &options);
int summarize(const Options &options);
int searchedAlike(const Options &options);
int expect(const Options &options);

// Where the test of these options leaves its notes.
Notes notesOf(const Options &options);
