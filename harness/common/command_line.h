// The command lines of the tools of the tests: one table of options each, which both reads the
// command line and says the usage, so that the two cannot disagree.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

// An option: its name, what its value is called (none for a switch), what it does, and how it
// sets the options.
template <class Options> struct Option {
  const char *name;
  const char *value;
  const char *help;
  void (*set)(Options &, const std::string &);
};

// Reads the command line by the table: each option sets the options; the other words, and all
// after "--", are the tool's own, in their order. Where a word cannot be read, fail(why) ends
// the tool.
template <class Options, std::size_t rows>
std::vector<std::string> readCommandLine(int argc, char **argv,
                                         const Option<Options> (&table)[rows], Options &options,
                                         void (*fail)(const std::string &)) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (name == "--") {
      words.insert(words.end(), argv + i + 1, argv + argc);
      break;
    }
    const Option<Options> *found = nullptr;
    for (const Option<Options> &row : table)
      if (name == row.name)
        found = &row;
    if (!found && name.size() > 1 && name[0] == '-')
      fail("unknown option " + name);
    if (!found) {
      words.push_back(name);
      continue;
    }
    std::string value;
    if (found->value) {
      if (i + 1 >= argc)
        fail(name + " wants " + found->value);
      value = argv[++i];
    }
    found->set(options, value);
  }
  return words;
}

// The table as the usage gives it: a line an option, its help at the 27th column.
template <class Options, std::size_t rows>
std::string optionLines(const Option<Options> (&table)[rows]) {
  std::string lines;
  for (const Option<Options> &row : table) {
    std::string shown =
        std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
    lines += shown + std::string(shown.size() < 26 ? 26 - shown.size() : 1, ' ') + row.help + "\n";
  }
  return lines;
}

// The value of an option that takes a whole number from least to most, or fail(why) ends the tool.
inline long long wholeNumber(const std::string &option, const std::string &text, long long least,
                             long long most, void (*fail)(const std::string &)) {
  char *end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < least || value > most)
    fail(option + " wants a whole number from " + std::to_string(least) + " to " +
         std::to_string(most) + "; it is '" + text + "'");
  return value;
}
