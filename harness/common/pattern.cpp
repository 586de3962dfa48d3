// The patterns of the tests (see pattern.h): read into a tree of nodes, matched by backtracking.
#include "pattern.h"

#include <algorithm>
#include <bitset>
#include <functional>
#include <vector>

namespace {

struct Node;
using Sequence = std::vector<Node>;
using Characters = std::bitset<256>;

// One piece of a pattern, repeated from least to most times (most < 0: without bound).
struct Node {
  enum Kind { characters, group, start, end } kind = characters;
  Characters set;                     // of characters, the ones it takes
  std::vector<Sequence> alternatives; // of a group
  long least = 1, most = 1;
};

Characters of(const char *characters) {
  Characters set;
  for (const char *at = characters; *at; ++at)
    set.set(static_cast<unsigned char>(*at));
  return set;
}

class Reader {
public:
  explicit Reader(const std::string &pattern) : pattern(pattern) {}

  std::optional<Node> read() {
    Node root;
    root.kind = Node::group;
    root.alternatives = alternatives();
    if (problem.empty() && more())
      fail("a ) with no ( before it");
    if (!problem.empty())
      return std::nullopt;
    return root;
  }

  std::string problem;

private:
  const std::string &pattern;
  std::size_t at = 0;

  bool more() const { return at < pattern.size(); }

  bool fail(const std::string &why) {
    if (problem.empty())
      problem = why + ", at character " + std::to_string(at + 1);
    return false;
  }

  std::vector<Sequence> alternatives() {
    std::vector<Sequence> found(1);
    while (more() && problem.empty() && pattern[at] != ')') {
      if (pattern[at] == '|') {
        ++at;
        found.emplace_back();
        continue;
      }
      Node node;
      if (!atom(node))
        break;
      quantifier(node);
      found.back().push_back(std::move(node));
    }
    return found;
  }

  bool atom(Node &node) {
    char c = pattern[at++];
    switch (c) {
    case '(':
      node.kind = Node::group;
      if (pattern.compare(at, 2, "?:") == 0)
        at += 2;
      node.alternatives = alternatives();
      if (!problem.empty())
        return false;
      if (!more())
        return fail("a ( with no ) after it");
      ++at;
      return true;
    case '^':
      node.kind = Node::start;
      return true;
    case '$':
      node.kind = Node::end;
      return true;
    case '.':
      node.set = ~of("\n\r");
      return true;
    case '[':
      return characterClass(node.set);
    case '\\':
      return escape(node.set);
    case '*':
    case '+':
    case '?':
    case '{':
      --at;
      return fail(std::string("a ") + c + " with nothing to repeat");
    default:
      node.set.set(static_cast<unsigned char>(c));
      return true;
    }
  }

  // After a backslash.
  bool escape(Characters &set) {
    if (!more())
      return fail("a \\ at the end");
    char c = pattern[at++];
    switch (c) {
    case 'n':
      set |= of("\n");
      break;
    case 'r':
      set |= of("\r");
      break;
    case 't':
      set |= of("\t");
      break;
    case 's':
      set |= of(" \t\n\r\f\v");
      break;
    case 'S':
      set |= ~of(" \t\n\r\f\v");
      break;
    case 'd':
      set |= of("0123456789");
      break;
    default:
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return fail(std::string("an escape \\") + c + " that these patterns do not have");
      set.set(static_cast<unsigned char>(c));
    }
    return true;
  }

  // After the [.
  bool characterClass(Characters &set) {
    bool negated = more() && pattern[at] == '^';
    if (negated)
      ++at;
    while (more() && pattern[at] != ']') {
      char first = pattern[at++];
      if (first == '\\') {
        if (!escape(set))
          return false;
        continue;
      }
      if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
        char last = pattern[at + 1];
        at += 2;
        for (int c = static_cast<unsigned char>(first); c <= static_cast<unsigned char>(last); ++c)
          set.set(static_cast<std::size_t>(c));
        continue;
      }
      set.set(static_cast<unsigned char>(first));
    }
    if (!more())
      return fail("a [ with no ] after it");
    ++at;
    if (negated)
      set = ~set;
    return true;
  }

  long number() {
    long value = 0;
    while (more() && pattern[at] >= '0' && pattern[at] <= '9')
      value = value * 10 + (pattern[at++] - '0');
    return value;
  }

  void quantifier(Node &node) {
    if (!more())
      return;
    switch (pattern[at]) {
    case '*':
      node.least = 0, node.most = -1;
      break;
    case '+':
      node.most = -1;
      break;
    case '?':
      node.least = 0;
      break;
    case '{': {
      std::size_t from = ++at;
      node.least = node.most = number();
      if (at == from)
        fail("a { with no number after it");
      else if (more() && pattern[at] == ',') {
        ++at;
        std::size_t most = at;
        node.most = number();
        if (at == most)
          node.most = -1;
      }
      if (!more() || pattern[at] != '}')
        fail("a { with no } after it");
      break;
    }
    default:
      return;
    }
    ++at;
  }
};

using Next = std::function<bool(std::size_t)>;

class Matcher {
public:
  explicit Matcher(const std::string &text) : text(text) {}

  // Whether the node's repeats from the one numbered done on match at pos, and next then does.
  bool repeat(const Node &node, long done, std::size_t pos, const Next &next) const {
    if (node.most < 0 || done < node.most)
      for (const Sequence &alternative : node.alternatives)
        if (sequence(alternative, 0, pos, [&](std::size_t after) {
              return (after != pos || done < node.least) && repeat(node, done + 1, after, next);
            }))
          return true;
    return done >= node.least && next(pos);
  }

private:
  const std::string &text;

  bool sequence(const Sequence &nodes, std::size_t i, std::size_t pos, const Next &next) const {
    if (i == nodes.size())
      return next(pos);
    const Node &node = nodes[i];
    Next rest = [&](std::size_t after) { return sequence(nodes, i + 1, after, next); };
    switch (node.kind) {
    case Node::start:
      return pos == 0 && rest(pos);
    case Node::end:
      return pos == text.size() && rest(pos);
    case Node::group:
      return repeat(node, 0, pos, rest);
    case Node::characters:
      break;
    }
    // A run of characters is taken whole, then given back one by one.
    std::size_t left = text.size() - pos;
    std::size_t most = node.most < 0 ? left : std::min(left, static_cast<std::size_t>(node.most));
    std::size_t run = 0;
    while (run < most && node.set[static_cast<unsigned char>(text[pos + run])])
      ++run;
    for (std::size_t taken = run + 1; taken-- > static_cast<std::size_t>(node.least);)
      if (rest(pos + taken))
        return true;
    return false;
  }
};

} // namespace

std::optional<std::string> patternProblem(const std::string &pattern) {
  Reader reader(pattern);
  if (reader.read())
    return std::nullopt;
  return reader.problem;
}

bool searches(const std::string &pattern, const std::string &text) {
  std::optional<Node> root = Reader(pattern).read();
  if (!root)
    return false;
  Matcher matcher(text);
  for (std::size_t from = 0; from <= text.size(); ++from)
    if (matcher.repeat(*root, 0, from, [](std::size_t) { return true; }))
      return true;
  return false;
}

bool matchesWhole(const std::string &pattern, const std::string &text) {
  std::optional<Node> root = Reader(pattern).read();
  return root &&
         Matcher(text).repeat(*root, 0, 0, [&](std::size_t end) { return end == text.size(); });
}
