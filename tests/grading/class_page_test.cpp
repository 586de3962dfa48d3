// The class page, built from small classes: what a student wrote in their name or made the
// guesser print is escaped wherever it shows, bytes that are not UTF-8 show as U+FFFD, every row
// and every reason is there, the chart has a bar for the best search and for each right search
// and no other, a search far from the best is cut with a mark, a report is linked as a relative
// path that no name can turn into another kind of link, and the document is whole: one html
// element, every element closed in order, every & an entity, nothing loaded from anywhere.
//   class_page_test [--write FILE]
// --write writes the page of a sample class of eight for a browser to render, and says how many
// bars its chart has.
#include "class_page.h"
#include "grade_config.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

int failures = 0;

void expect(bool holds, const std::string &what) {
  if (!holds) {
    std::cout << "not so: " << what << std::endl;
    ++failures;
  }
}

const std::string shownForBroken = "\xEF\xBF\xBD"; // U+FFFD
const std::string lostMark = "\xE2\x9C\x97";       // ✗
const double best = 9228.0 / 1024;

// The graded steps, as grade has them.
std::vector<PageStep> gradedPageSteps() {
  std::vector<PageStep> steps;
  for (const GradedStep &step : gradedSteps)
    steps.push_back({step.name, step.points});
  return steps;
}
const std::vector<PageStep> steps = gradedPageSteps();

std::size_t count(const std::string &text, const std::string &part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++found;
  return found;
}

// The text for a message, with every byte that is not printable ASCII as \xNN.
std::string printable(const std::string &text) {
  std::string shown;
  const char *digits = "0123456789ABCDEF";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F)
      shown += c;
    else
      shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 0xF];
  }
  return shown;
}

bool has(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

std::string lower(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A student of a result, with the points and the reasons that such a result has.
PageRow student(const std::string &name, const std::string &result,
                std::optional<double> average = {}) {
  PageRow row;
  row.student = name;
  row.result = result;
  row.average = average;
  if (average)
    row.timesBest = *average / best;
  if (result != "not graded")
    for (const PageStep &step : steps)
      row.points.push_back(step.points);
  if (result == "wrong") {
    row.points[3] = 0;
    row.reasons = {"The widest ranges: guesser.largest-bound: the count should be at least 1"};
  } else if (result == "no search yet") {
    row.points[2] = row.points[3] = row.points[4] = 0;
    row.reasons = {"Small and negative ranges: the guesser has no search yet"};
  } else if (result == "does not build") {
    row.points.assign(steps.size(), 0);
    row.reasons = {"It builds: main.cpp:12:5: error: expected ';' before '}' token"};
  } else if (result == "not graded") {
    row.reasons = {"No main.cpp was handed in."};
  }
  for (int points : row.points)
    row.total += points;
  return row;
}

ClassPage classOf(const std::vector<PageRow> &rows) {
  ClassPage page;
  page.title = "class 2B";
  page.steps = steps;
  page.rows = rows;
  page.bestAverage = best;
  page.classLine = "The class at a glance: a class made up for a test.";
  return page;
}

// Whether the bytes are UTF-8 as a browser reads it without U+FFFD: no overlong form, no
// surrogate, nothing past U+10FFFF, no character broken off.
bool utf8(const std::string &text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80   ? 1
                         : lead < 0xC2 ? 0
                         : lead < 0xE0 ? 2
                         : lead < 0xF0 ? 3
                         : lead < 0xF5 ? 4
                                       : 0;
    if (length == 0 || i + length > text.size())
      return false;
    unsigned long code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t j = 1; j < length; ++j) {
      unsigned char next = static_cast<unsigned char>(text[i + j]);
      if ((next & 0xC0) != 0x80)
        return false;
      code = code << 6 | (next & 0x3F);
    }
    unsigned long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

// What is wrong with the document as a whole, or nothing: its elements nest and close in order
// (but those that HTML leaves open), it has one html element and ends with it, every & starts an
// entity, it is UTF-8, and it loads nothing, runs nothing and links nowhere but into itself or a
// relative path.
std::string documentFault(const std::string &page) {
  if (page.rfind("<!DOCTYPE html>\n", 0) != 0)
    return "it does not start with <!DOCTYPE html>";
  if (count(page, "<html") != 1)
    return "it has " + std::to_string(count(page, "<html")) + " <html tags";
  if (page.size() < 8 || page.compare(page.size() - 8, 8, "</html>\n") != 0)
    return "it does not end with </html>";
  if (!utf8(page))
    return "it is not UTF-8";
  std::string lowered = lower(page);
  for (const char *banned : {"<script", "http://", "https://", "<link", "<iframe", "<object",
                             "<embed", "<img", "@import", "url("})
    if (has(lowered, banned))
      return std::string("it has ") + banned;
  const std::vector<std::string> leftOpen = {"meta", "br", "hr", "wbr", "input"};
  std::vector<std::string> open;
  for (std::size_t at = 0; at < page.size(); ++at) {
    if (page[at] == '&') {
      std::size_t end = page.find(';', at);
      std::string name = end == std::string::npos ? "" : page.substr(at + 1, end - at - 1);
      bool entity = name == "amp" || name == "lt" || name == "gt" || name == "quot" ||
                    (name.size() > 1 && name[0] == '#' &&
                     name.find_first_not_of("0123456789", 1) == std::string::npos);
      if (!entity)
        return "an & at byte " + std::to_string(at) + " starts no entity";
      continue;
    }
    if (page[at] != '<')
      continue;
    std::size_t end = page.find('>', at);
    if (end == std::string::npos)
      return "a tag at byte " + std::to_string(at) + " does not close";
    std::string tag = page.substr(at + 1, end - at - 1);
    at = end;
    if (tag.rfind("!DOCTYPE", 0) == 0)
      continue;
    bool closing = !tag.empty() && tag[0] == '/';
    std::string name = tag.substr(closing, tag.find_first_of(" \n/", closing) - closing);
    if (name.empty())
      return "a '<' in the text, not a tag: <" + tag + ">";
    if (closing) {
      if (open.empty() || open.back() != name)
        return "</" + name + "> closes " + (open.empty() ? "nothing" : "<" + open.back() + ">");
      open.pop_back();
      continue;
    }
    if (has(lower(tag), " src=") || has(lower(tag), " on"))
      return "a tag loads or runs something: <" + tag + ">";
    std::size_t href = tag.find("href=\"");
    if (href != std::string::npos && tag.find(':', href) != std::string::npos)
      return "a link names a scheme: <" + tag + ">";
    if (tag.back() == '/')
      continue;
    bool isLeftOpen = false;
    for (const std::string &each : leftOpen)
      isLeftOpen = isLeftOpen || each == name;
    if (isLeftOpen)
      continue;
    open.push_back(name);
    if (name == "style") {
      // Its text is CSS, which may hold what would be markup elsewhere.
      std::size_t close = page.find("</style>", at);
      if (close == std::string::npos)
        return "<style> does not close";
      at = close - 1;
    }
  }
  if (!open.empty())
    return "<" + open.back() + "> is left open";
  return "";
}

void expectWhole(const std::string &page, const std::string &what) {
  std::string fault = documentFault(page);
  expect(fault.empty(), what + ": the document is not whole: " + fault);
}

// The part of the page between the first from and the to after it, or nothing.
std::string between(const std::string &page, const std::string &from, const std::string &to) {
  std::size_t start = page.find(from);
  std::size_t end = start == std::string::npos ? start : page.find(to, start);
  return end == std::string::npos ? "" : page.substr(start, end + to.size() - start);
}

// Text as a student may write it, and as the page must show it: escaped, and with every byte
// that is not UTF-8 made U+FFFD as a browser would, one for each broken-off run.
struct Shown {
  const char *what;
  std::string written, shown;
};
const std::vector<Shown> texts = {
    {"a script", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"an ampersand", "Tom & Jerry", "Tom &amp; Jerry"},
    {"an entity already", "&amp;", "&amp;amp;"},
    {"double quotes", "\"Quoted\" Name", "&quot;Quoted&quot; Name"},
    {"an apostrophe", "O'Brien", "O&#39;Brien"},
    {"a greater-than", "a > b", "a &gt; b"},
    {"an attribute breaking out", "x\" onmouseover=\"alert(1)",
     "x&quot; onmouseover=&quot;alert(1)"},
    {"an image with a handler", "<img src=x onerror=alert(1)>",
     "&lt;img src=x onerror=alert(1)&gt;"},
    {"accents", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m"},
    {"Chinese and an emoji", "\xE9\x99\x88\xE4\xBC\x9F \xF0\x9F\x98\x80",
     "\xE9\x99\x88\xE4\xBC\x9F \xF0\x9F\x98\x80"},
    {"a character broken off", std::string("Zo\xC3") + "x", "Zo" + shownForBroken + "x"},
    {"a three-byte character broken off at the end", "Euro \xE2\x82", "Euro " + shownForBroken},
    {"bytes that start nothing", std::string("\xFF\xFE") + "ab",
     shownForBroken + shownForBroken + "ab"},
    {"a lone continuation byte", std::string("a\x80") + "b", "a" + shownForBroken + "b"},
    {"an overlong slash", "\xC0\xAF", shownForBroken + shownForBroken},
    {"a surrogate", "\xED\xA0\x80", shownForBroken + shownForBroken + shownForBroken},
    {"past U+10FFFF", "\xF4\x90\x80\x80",
     shownForBroken + shownForBroken + shownForBroken + shownForBroken},
    {"a bell and a carriage return", "ding\a\r", "ding" + shownForBroken + shownForBroken},
    {"a tab", "a\tb", "a\tb"},
};

void escaping() {
  for (const Shown &text : texts) {
    PageRow row = student(text.written, "wrong");
    row.id = text.written;
    row.reasons = {"The widest ranges: the guesser printed " + text.written};
    ClassPage page = classOf({row});
    page.title = text.written;
    page.classLine = "The class at a glance: " + text.written;
    std::string shown = classPage(page);
    std::string what = std::string("a name with ") + text.what;
    expectWhole(shown, what);
    expect(has(shown, "<td class=\"student\">" + text.shown + "</td>"),
           what + ": the table does not show it as " + text.shown);
    expect(has(shown, "<td class=\"id\">" + text.shown + "</td>"),
           what + ": the id column does not show it as " + text.shown);
    expect(has(shown, "<span class=\"who\">" + text.shown + "</span>"),
           what + ": the reasons do not name the student as " + text.shown);
    expect(has(shown, "the guesser printed " + text.shown + "\n"),
           what + ": the reason is not shown whole as " + text.shown);
    expect(has(shown, "<title>Grades of " + text.shown + "</title>") &&
               has(shown, "<h1>Grades of " + text.shown + "</h1>"),
           what + ": the title is not shown as " + text.shown);
    expect(has(shown, "<p class=\"glance\">The class at a glance: " + text.shown + "</p>"),
           what + ": the class at a glance is not shown as " + text.shown);
    // Where the shown text holds the written one (&amp; as &amp;amp;), the checks above tell.
    if (!has(text.shown, text.written))
      expect(!has(shown, text.written), what + ": the page holds it as written");
  }
  // In the chart, a right search's name is cut to its column between characters, never inside
  // one, and the tooltip holds it whole. Characters of two bytes from an even and from an odd
  // byte, of three and of four bytes: a cut that counts bytes lands inside one of them at any
  // width.
  struct LongName {
    std::string start, character;
  };
  const std::vector<LongName> longNames = {
      {"", "\xC3\x85"}, {"a", "\xC3\x85"}, {"", "\xE9\x99\x88"}, {"", "\xF0\x9F\x98\x80"}};
  for (const LongName &each : longNames) {
    std::string name = each.start;
    for (int i = 0; i < 40; ++i)
      name += each.character;
    std::string page = classPage(classOf({student(name + " <b>", "right", 9.5)}));
    std::string what = "a long name of " + printable(each.start + each.character) + "...";
    expectWhole(page, what);
    std::string chart = between(page, "<svg", "</svg>");
    expect(has(chart, "<title>" + name + " &lt;b&gt;: 9.50 guesses on average"),
           what + ": the chart's tooltip does not hold it whole");
    const std::string ellipsis = "\xE2\x80\xA6</text>";
    std::string label = between(chart, "<text class=\"name\"", ellipsis);
    std::size_t start = label.find('>') + 1;
    std::string kept =
        label.empty() ? "" : label.substr(start, label.size() - ellipsis.size() - start);
    expect(kept.size() >= 10 * each.character.size() && name.compare(0, kept.size(), kept) == 0,
           what + ": the chart does not show it cut after ten characters or more, with a mark");
  }
}

// A sample class: a student of each result, one late, one with a long name and one with markup.
std::vector<PageRow> sampleClass() {
  std::vector<PageRow> rows;
  rows.push_back(student("Ada Lovelace", "right", best));
  rows.back().id = "s1001";
  rows.back().report = "reports/Ada Lovelace.txt";

  rows.push_back(student("Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "right", 9.5));
  rows.back().id = "s1002";
  rows.back().report = "reports/Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m.txt";

  rows.push_back(
      student("Bartholomew Fitzgerald-Montgomery Wolfeschlegelsteinhausen", "right", 31.5));
  rows.back().id = "s1003";
  rows.back().late = true;
  rows.back().points[4] = 20;
  rows.back().total -= 10;
  rows.back().reasons = {
      "Every secret, and many trials: guesser.every-secret: the search took 31.50 guesses on "
      "average over 1..1024, more than 1.1 times the best search's 9.01 (at most 9.91)",
      "  the most that one secret took: 64 guesses, where the best search takes 11"};
  rows.back().report = "reports/Bartholomew Fitzgerald-Montgomery Wolfeschlegelsteinhausen.txt";

  rows.push_back(student("<script>alert(1)</script> & \"Bobby\" O'Tables", "wrong", 9.2));
  rows.back().id = "s1004";
  rows.back().reasons = {
      "The widest ranges: guesser.largest-bound: homeInRTN(2147483646, 2147483647, 2147483647) "
      "returned 0: a count is at least 1",
      "The widest ranges: guesser.widest-range-high: expected <= 32 guesses, got 33 & gave up",
      "  the guesser printed: \"<b>Found it!</b>\""};
  rows.back().report = "reports/s1004 #1.txt";

  rows.push_back(student("\xE9\x99\x88\xE4\xBC\x9F (Chen Wei)", "no search yet"));
  rows.back().id = "s1005";

  rows.push_back(student("Dmitri Ivanov", "does not build"));
  rows.back().id = "s1006";
  rows.back().reasons.push_back("   12 |     return guesses");
  rows.back().reasons.push_back("      |                   ^");
  rows.back().reasons.push_back("      |                   ;");

  rows.push_back(student("Emma Okafor", "not graded"));

  rows.push_back(student("Farah Haddad", "right", 9.75));
  rows.back().id = "s1008";
  rows.back().late = true;
  rows.back().report = "reports/Farah Haddad.txt";
  return rows;
}

ClassPage samplePage() {
  ClassPage page = classOf(sampleClass());
  page.title = "grading/2B-2024 (submissions)";
  page.classLine = "The class at a glance: 4 right, 3 of them near the best (at most 1.1 times its "
                   "average); 1 wrong; 1 with no search yet; 1 that does not build.";
  return page;
}

// How many bars the chart of a page should have: the best search's and one a right search.
std::size_t barsOf(const ClassPage &page) {
  std::size_t bars = 1;
  for (const PageRow &row : page.rows)
    bars += row.result == "right" && row.average;
  return bars;
}

// The escaped form of the sample's texts, which are whole UTF-8, as the page must show them.
std::string escaped(const std::string &text) {
  std::string shown;
  for (char c : text)
    shown += c == '&'    ? "&amp;"
             : c == '<'  ? "&lt;"
             : c == '>'  ? "&gt;"
             : c == '"'  ? "&quot;"
             : c == '\'' ? "&#39;"
                         : std::string(1, c);
  return shown;
}

void everyRowAndReason() {
  ClassPage sample = samplePage();
  std::string page = classPage(sample);
  expectWhole(page, "the sample class");
  expect(count(page, "<tr id=\"row-") == sample.rows.size(),
         "the sample class: " + std::to_string(count(page, "<tr id=\"row-")) + " rows for " +
             std::to_string(sample.rows.size()) + " students");
  std::size_t last = 0, lost = 0, late = 0, reasons = 0;
  for (std::size_t i = 0; i < sample.rows.size(); ++i) {
    const PageRow &row = sample.rows[i];
    // The name, marked late where the student was, and no other is.
    std::string cell = "<td class=\"student\">" + escaped(row.student) +
                       (row.late ? "<span class=\"tag late\">late</span>" : "") + "</td>";
    std::size_t at = page.find(cell);
    expect(at != std::string::npos && at >= last,
           "the sample class: " + row.student + " is not in the table in its place");
    last = at == std::string::npos ? last : at;
    for (const std::string &reason : row.reasons)
      expect(has(page, escaped(reason) + "\n"),
             "the sample class: a reason of " + row.student + " is not shown whole: " + reason);
    reasons += !row.reasons.empty();
    for (std::size_t step = 0; step < row.points.size(); ++step)
      lost += row.points[step] < steps[step].points;
    late += row.late;
    std::string tableRow = between(page, "<tr id=\"row-" + std::to_string(i + 1) + "\"", "</tr>");
    int most = 0;
    for (const PageStep &step : steps)
      most += step.points;
    std::string total = "<td class=\"num\">" + std::to_string(row.total) + "<span class=\"of\">/" +
                        std::to_string(most) + "</span></td><td class=\"result";
    expect(has(tableRow, total) == !row.points.empty(),
           "the sample class: the total of " + row.student + " is not shown as it should be");
    if (row.points.empty())
      expect(count(tableRow, "\xE2\x80\x93</td>") == steps.size(),
             "the sample class: " + row.student + ", not graded, does not show a dash a step");
    if (!row.report.empty())
      expect(has(tableRow, "\">report</a>"),
             "the sample class: the report of " + row.student + " is not linked");
    else
      expect(!has(tableRow, "report</a>"),
             "the sample class: " + row.student + " has no report but a link to one");
    std::string why = "why-" + std::to_string(i + 1) + "\"";
    expect(has(tableRow, "href=\"#" + why) == !row.reasons.empty() &&
               has(page, " id=\"" + why) == !row.reasons.empty(),
           "the sample class: the row of " + row.student + " does not lead to its reasons");
  }
  expect(count(page, "<details") == reasons && count(page, " id=\"why-") == reasons,
         "the sample class: not a <details> for each student with reasons");
  // A step that lost points is marked by a sign, not by its colour alone.
  std::size_t marked =
      count(page, "<td class=\"num lost\" title=\"points lost\">" + lostMark + " ");
  expect(marked == lost, "the sample class: " + std::to_string(lost) + " steps lost points, but " +
                             std::to_string(marked) + " are marked " + lostMark + " as lost");
  expect(count(page, "<span class=\"tag late\">late</span>") == late,
         "the sample class: " + std::to_string(late) + " late, but not so many marked late");
  expect(has(page, "<td class=\"num\">31.50</td><td class=\"num\">3.50\xC3\x97</td>"),
         "the sample class: the average and the times the best of a right search are not shown");

  ClassPage empty = classOf({});
  std::string none = classPage(empty);
  expectWhole(none, "a class of no one");
  expect(has(none, "No student was graded.") && !has(none, "<table"),
         "a class of no one: says so, with no table");
}

struct ChartCase {
  const char *what;
  std::vector<PageRow> rows;
  std::size_t bars, cut;
};

// The widths of the chart's bars in their order, and whether each is the best's.
std::vector<std::pair<double, bool>> barWidths(const std::string &chart) {
  std::vector<std::pair<double, bool>> widths;
  for (std::size_t at = chart.find("<rect class=\"bar"); at != std::string::npos;
       at = chart.find("<rect class=\"bar", at + 1)) {
    std::string tag = chart.substr(at, chart.find('>', at) - at);
    std::size_t width = tag.find(" width=\"");
    widths.emplace_back(width == std::string::npos ? -1 : std::stod(tag.substr(width + 8)),
                        has(tag, "class=\"bar best\""));
  }
  return widths;
}

void chart() {
  const std::vector<ChartCase> cases = {
      {"no right search",
       {student("Wren", "wrong", 12.0), student("Yuri", "no search yet"),
        student("Xan", "does not build"), student("Vic", "not graded")},
       0,
       0},
      {"one right search at the best", {student("Ada", "right", best)}, 2, 0},
      {"right and wrong searches that both have averages",
       {student("Ada", "right", 9.5), student("Wren", "wrong", 9.2), student("Bea", "right", 10.0)},
       3,
       0},
      {"a right search without an average",
       {student("Ada", "right"), student("Bea", "right", 9.1)},
       2,
       0},
      {"one far from the best",
       {student("Ada", "right", 90.0), student("Bea", "right", 9.1)},
       3,
       1},
      {"2.4 and 2.6 times the best, either side of the cut",
       {student("Ada", "right", 2.4 * best), student("Bea", "right", 2.6 * best)},
       3,
       1},
      {"the sample class", sampleClass(), 5, 1},
  };
  for (const ChartCase &each : cases) {
    ClassPage shown = classOf(each.rows);
    std::string page = classPage(shown), what = std::string("the chart of ") + each.what;
    expectWhole(page, what);
    expect(barsOf(shown) == (each.bars ? each.bars : 1),
           what + ": the case and barsOf, which --write uses, disagree");
    std::string svg = between(page, "<svg", "</svg>");
    if (each.bars == 0) {
      expect(!has(page, "<svg"), what + ": a chart with no right search in it");
      expect(has(page, "No search is right yet"), what + ": it does not say there is no chart");
      continue;
    }
    expect(count(page, "<svg") == 1, what + ": not one chart");
    std::vector<std::pair<double, bool>> widths = barWidths(svg);
    expect(widths.size() == each.bars, what + ": " + std::to_string(widths.size()) +
                                           " bars, where there should be " +
                                           std::to_string(each.bars));
    expect(count(svg, "class=\"goes-on\"") == each.cut,
           what + ": " + std::to_string(count(svg, "class=\"goes-on\"")) +
               " bars marked as going on, where there should be " + std::to_string(each.cut));
    if (widths.empty())
      continue;
    expect(widths.front().second && count(svg, "class=\"bar best\"") == 1,
           what + ": the best search's bar is not the first and only best");
    expect(has(svg, ">best search</text>") && has(svg, ">9.01</text>"),
           what + ": the best search's bar is not labelled with its name and 9.01");
    // Each right search's bar, in the order of the rows, is as long against the best's as its
    // average is against the best's, up to 2.5 times it, where it is cut.
    double bestWidth = widths.front().first;
    std::size_t bar = 1;
    for (const PageRow &row : each.rows) {
      bool drawn = row.result == "right" && row.average;
      std::string label = "<title>" + escaped(row.student) + ": ";
      expect(has(svg, label) == drawn, what + ": " + row.student + " (" + row.result + ")" +
                                           (drawn ? " has no bar" : " has a bar"));
      if (!drawn || bar >= widths.size())
        continue;
      double ratio = std::min(*row.average / best, 2.5);
      expect(std::abs(widths[bar].first - ratio * bestWidth) < 0.2,
             what + ": the bar of " + row.student + " is " + std::to_string(widths[bar].first) +
                 " long beside the best's " + std::to_string(bestWidth));
      ++bar;
    }
  }
  ClassPage sample = samplePage();
  std::string svg = between(classPage(sample), "<svg", "</svg>");
  for (const char *label : {">9.50</text>", ">31.50</text>", ">9.75</text>"})
    expect(has(svg, label), std::string("the chart of the sample class: no label ") + label);
  expect(has(classPage(sample), "goes on past 2.5 times it"),
         "the chart's key does not say where a bar is cut");
}

struct Link {
  std::string report, href;
};

void reports() {
  const std::vector<Link> links = {
      {"reports/Ada.txt", "reports/Ada.txt"},
      {"reports/Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m #2.txt",
       "reports/Zo%C3%AB%20%C3%85ngstr%C3%B6m%20%232.txt"},
      {"reports/why?.txt", "reports/why%3F.txt"},
      {"https://example.org/x.txt", "https%3A//example.org/x.txt"},
      {"javascript:alert(1)", "javascript%3Aalert%281%29"},
      {"//host/share/r.txt", "/host/share/r.txt"},
      {"a\"b<c>&.txt", "a%22b%3Cc%3E%26.txt"},
      {"reports\\windows.txt", "reports/windows.txt"},
      {"bad\xFF.txt", "bad%EF%BF%BD.txt"},
  };
  for (const Link &link : links) {
    PageRow row = student("Ada", "right", best);
    row.report = link.report;
    std::string page = classPage(classOf({row}));
    std::string what = "a report at " + printable(link.report);
    expectWhole(page, what);
    expect(has(page, "<a href=\"" + link.href + "\">report</a>"),
           what + " is not linked as " + link.href);
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "--write") {
    ClassPage sample = samplePage();
    std::ofstream out(argv[2], std::ios::binary);
    out << classPage(sample);
    out.close();
    if (!out) {
      std::cerr << "class_page_test: cannot write " << argv[2] << std::endl;
      return 1;
    }
    std::cout << argv[2] << ": " << sample.rows.size() << " students, " << barsOf(sample)
              << " bars in the chart" << std::endl;
    return 0;
  }
  if (argc != 1) {
    std::cerr << "usage: class_page_test [--write FILE]" << std::endl;
    return 2;
  }
  escaping();
  everyRowAndReason();
  chart();
  reports();
  if (failures > 0)
    return 1;
  std::cout << "the class page holds" << std::endl;
  return 0;
}
