// The signals that can end a program of the tests, named once for every message: each by its
// name, with what it usually means for a program like this one.
#pragma once

#include <string>

// "SIGSEGV", or "signal 42" for one without a name here.
std::string signalName(int number);

// "SIGSEGV (a bad memory access: ...)".
std::string explainSignal(int number);

// The number of a signal by its name ("SIGINT"), or 0 for one without a name here.
int signalNumber(const std::string &name);
