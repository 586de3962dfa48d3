// How a search compares with the best one (see best_search.h).
#include "best_search.h"

#include "words.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <utility>

namespace {

constexpr long long mostRows = 14;      // rows of counts; more counts than that are put in bands
constexpr std::size_t reportWidth = 79; // of the report, bars and all: a screen of 80 columns

// The most secrets of n that a search names with exactly first..last guesses.
unsigned long long mostNamed(long long first, long long last, unsigned long long n) {
  unsigned long long most = 0;
  for (long long k = first; k <= last && most < n; ++k)
    most += k - 1 >= 62 ? n : 1ULL << (k - 1);
  return std::min(most, n);
}

std::string column(const std::string &text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The averages of the search and of the best one, as the report shows them.
std::string yourAverage(const Spread &spread) {
  return twoDecimals(static_cast<double>(spread.guesses()) /
                     static_cast<double>(spread.callCount()));
}
// "2.9 guesses on average", "1 guess on average".
std::string onAverage(const std::string &average) {
  return average + (average == "1" ? " guess" : " guesses") + " on average";
}
std::string bestAverage(unsigned long long n) {
  return twoDecimals(static_cast<double>(bestTotal(n)) / static_cast<double>(n));
}

// The search's guesses and the best one's, to compare without rounding: guesses / calls against
// best / n, each multiplied by what the other divides by.
std::pair<long double, long double> totals(const Spread &spread) {
  return {static_cast<long double>(spread.guesses()) * spread.numbers(),
          static_cast<long double>(bestTotal(spread.numbers())) * spread.callCount()};
}

// How much more the search takes than the best one, in words.
std::string verdict(const Spread &spread) {
  auto [yours, best] = totals(spread);
  if (yours == best)
    return spread.varies ? "Just as many guesses as the best search, on this draw."
                         : "As good as any search can be.";
  if (yours < best)
    return "Fewer guesses than the best search, by the luck of its draws: no search takes fewer "
           "on average.";
  double times = static_cast<double>(yours / best);
  if (times < 2) {
    long percent = std::lround((times - 1) * 100);
    if (percent == 0)
      return "Less than 1% more guesses than the best search.";
    return "About " + std::to_string(percent) + "% more guesses than the best search.";
  }
  std::string factor =
      times < 10 ? twoDecimals(std::round(times * 10) / 10) : std::to_string(std::lround(times));
  return "About " + factor + " times the guesses of the best search.";
}

} // namespace

unsigned long long Spread::callCount() const {
  unsigned long long all = 0;
  for (const auto &each : calls)
    all += each.second;
  return all;
}

unsigned long long Spread::guesses() const {
  unsigned long long all = 0;
  for (const auto &each : calls)
    all += static_cast<unsigned long long>(each.first) * each.second;
  return all;
}

unsigned long long bestTotal(unsigned long long n) {
  unsigned long long total = 0, placed = 0, level = 1;
  for (unsigned long long k = 1; placed < n; ++k, level *= 2) {
    unsigned long long here = std::min(level, n - placed);
    total += here * k;
    placed += here;
  }
  return total;
}

unsigned long long bestMost(unsigned long long n) {
  unsigned long long most = 0;
  for (unsigned long long named = 0; named < n; named = named * 2 + 1)
    ++most;
  return most;
}

std::vector<std::string> besideBest(const Spread &spread) {
  unsigned long long n = spread.numbers(), calls = spread.callCount();
  long long most = spread.calls.empty() ? 0 : spread.calls.rbegin()->first;
  std::string range = std::to_string(spread.low) + ".." + std::to_string(spread.high);
  std::string which = spread.secrets == n
                          ? "every secret of " + range
                          : plural(spread.secrets, "secret", "secrets") + " of " + range;
  std::vector<std::string> lines;
  lines.push_back("Your search beside the best one, over " + which +
                  (spread.varies ? ", all " + std::to_string(calls) + " calls:" : ":"));
  // Each secret once, as the best search's total counts them; a search that varies from call to
  // call has no one total.
  std::string yoursInAll =
      spread.varies
          ? ""
          : " (" + std::to_string(spread.guesses() / (calls / spread.secrets)) + " in all)";
  lines.push_back("  yours:    " + onAverage(yourAverage(spread)) + ", " + std::to_string(most) +
                  " at most" + yoursInAll);
  lines.push_back("  the best: " + onAverage(bestAverage(n)) + ", " + std::to_string(bestMost(n)) +
                  " at most (" + std::to_string(bestTotal(n)) + " in all)");
  lines.push_back("  " + verdict(spread));

  // One row a count, or a band of counts where there are many; each secret counted once, or,
  // where counts vary from call to call, each call.
  long long band = 1; // 1, 2, 5, 10, 20, 50, ... counts: the narrowest that needs few rows
  for (long long scale = 1; band * mostRows < most; scale *= 10)
    for (long long step : {1, 2, 5})
      if (band * mostRows < most)
        band = step * scale;
  unsigned long long each =
      spread.varies ? 1 : std::max<unsigned long long>(1, calls / spread.secrets);
  struct Row {
    std::string counts, took, most;
  };
  std::vector<Row> rows = {{"guesses", spread.varies ? "calls" : "secrets", "at most"}};
  std::vector<unsigned long long> tookAt;
  std::size_t widths[3] = {};
  for (long long first = 1; first <= most; first += band) {
    long long last = std::min(most, first + band - 1);
    unsigned long long took = 0;
    for (auto at = spread.calls.lower_bound(first); at != spread.calls.end() && at->first <= last;
         ++at)
      took += at->second;
    tookAt.push_back(took / each);
    rows.push_back({std::to_string(first) + (last > first ? "-" + std::to_string(last) : ""),
                    std::to_string(took / each), std::to_string(mostNamed(first, last, n))});
  }
  for (const Row &row : rows) {
    widths[0] = std::max(widths[0], row.counts.size());
    widths[1] = std::max(widths[1], row.took.size());
    widths[2] = std::max(widths[2], row.most.size());
  }
  // The most at each count holds for one search, not for calls that each search another way.
  std::size_t used = 2 + widths[0] + 2 + widths[1] + 2 + (spread.varies ? 0 : widths[2] + 2);
  std::size_t barWidth = reportWidth > used ? reportWidth - used : 1;
  unsigned long long widest = *std::max_element(tookAt.begin(), tookAt.end());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string line = "  " + column(rows[i].counts, widths[0]) + "  " +
                       column(rows[i].took, widths[1]) +
                       (spread.varies ? "" : "  " + column(rows[i].most, widths[2]));
    if (i > 0 && tookAt[i - 1] > 0)
      line += "  " + std::string(std::max<std::size_t>(1, static_cast<std::size_t>(
                                                              tookAt[i - 1] * barWidth / widest)),
                                 '#');
    lines.push_back(line);
  }
  return lines;
}

std::string atMostTimesBest(double factor) {
  std::string limit = streamed(factor);
  std::string most =
      factor == 1 ? "as few guesses as the best" : "at most " + limit + " times the best";
  return most + " (MAX_TIMES_BEST=" + limit + ")";
}

std::optional<std::string> beyondFactor(const Spread &spread, double factor) {
  auto [yours, best] = totals(spread);
  if (yours <= best * factor)
    return std::nullopt;
  return "your search takes " + onAverage(yourAverage(spread)) + " over the secrets of " +
         std::to_string(spread.low) + ".." + std::to_string(spread.high) +
         ", and the best search " + bestAverage(spread.numbers()) + ": this build wants " +
         atMostTimesBest(factor);
}

std::string toNote(const Spread &spread) {
  std::ostringstream note;
  note << spread.low << ' ' << spread.high << ' ' << spread.secrets << ' ' << spread.varies;
  for (const auto &each : spread.calls)
    note << ' ' << each.first << ' ' << each.second;
  return note.str();
}

std::optional<Spread> fromNote(const std::string &text) {
  std::istringstream note(text);
  Spread spread;
  if (!(note >> spread.low >> spread.high >> spread.secrets >> spread.varies) ||
      spread.high < spread.low)
    return std::nullopt;
  long long count;
  unsigned long long calls;
  while (note >> count >> calls)
    spread.calls[count] = calls;
  if (spread.calls.empty() || spread.secrets == 0 || spread.calls.begin()->first < 1)
    return std::nullopt;
  return spread;
}
