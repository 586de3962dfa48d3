// The checker's modes, each in a file of its own: a run judged (checker.cpp), what it says after
// the tests (after_tests.cpp), and its own tests (expect.cpp); and the notes that carry a run's
// verdict to the summary after the tests.
#pragma once

#include "options.h"

#include <string>
#include <vector>

#ifndef SKIP_STATUS
#error "the build gives SKIP_STATUS, CTest's SKIP_RETURN_CODE for every test"
#endif
constexpr int skipStatus = SKIP_STATUS;
constexpr int failStatus = 1;

int check(const Options &options);
int summarize(const Options &options);
int searchedAlike(const Options &options);
int expect(const Options &options);

// Leaves a note for the summary after the tests, in the notes folder: <test>.<kind>, holding text.
void note(const Options &options, const std::string &kind, const std::string &text);
// Takes the note <test>.<kind> away, where there is one.
void unnote(const Options &options, const std::string &kind);
