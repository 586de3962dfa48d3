// The page of a graded class (class_page.h). Everything that comes from the class, a name, a
// reason, a path, goes through html() or pathReference(), so no student's text can become markup
// or a link to somewhere else; the page's own markup is written here alone.
#include "class_page.h"

#include "words.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace {

const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// The text as a browser decodes UTF-8: each byte that does not start a whole character, and each
// run of bytes that starts one but breaks off, becomes one U+FFFD, and the next byte is read
// again. Overlong forms, surrogates and numbers past U+10FFFF are broken too.
std::string wholeCharacters(const std::string &text) {
  std::string kept;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned char secondLow = 0x80, secondHigh = 0xBF; // the second byte's range, for the lead
    if (lead < 0x80) {
      length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      secondLow = lead == 0xE0 ? 0xA0 : 0x80;
      secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      secondLow = lead == 0xF0 ? 0x90 : 0x80;
      secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0) {
      kept += replacement;
      ++i;
      continue;
    }
    std::size_t read = 1;
    for (; read < length && i + read < text.size(); ++read) {
      unsigned char next = static_cast<unsigned char>(text[i + read]);
      if (next < (read == 1 ? secondLow : 0x80) || next > (read == 1 ? secondHigh : 0xBF))
        break;
    }
    if (read == length)
      kept.append(text, i, length);
    else
      kept += replacement;
    i += read;
  }
  return kept;
}

// The text for the page's content or an attribute's value. Control characters other than tab and
// newline are not allowed in HTML, so they show as U+FFFD: a stray carriage return is seen.
std::string html(const std::string &text) {
  std::string escaped;
  for (char c : wholeCharacters(text)) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
    case '&':
      escaped += "&amp;";
      break;
    case '<':
      escaped += "&lt;";
      break;
    case '>':
      escaped += "&gt;";
      break;
    case '"':
      escaped += "&quot;";
      break;
    case '\'':
      escaped += "&#39;";
      break;
    default:
      if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F)
        escaped += replacement;
      else
        escaped += c;
    }
  }
  return escaped;
}

// A relative path as the value of an href: every byte but letters, digits, - . _ ~ and / is
// percent-encoded, so a ':' cannot start a scheme (javascript:, https:) and a '#' or '?' stays a
// part of the file's name. Leading slashes become one, since "//host/..." would name a host.
std::string pathReference(const std::string &path) {
  std::string whole = wholeCharacters(path);
  std::replace(whole.begin(), whole.end(), '\\', '/');
  std::size_t slashes = whole.find_first_not_of('/');
  if (slashes == std::string::npos)
    slashes = whole.size();
  if (slashes > 1)
    whole.erase(0, slashes - 1);
  std::string encoded;
  const char *digits = "0123456789ABCDEF";
  for (char c : whole) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (kept) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += digits[byte >> 4];
      encoded += digits[byte & 0xF];
    }
  }
  return encoded;
}

// The text cut to at most width characters, with "…" where it was cut: the chart's names have a
// column of their own. The text is whole UTF-8 already, so it is cut between characters.
std::string shortened(const std::string &text, std::size_t width) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      continue;
    if (++characters == width) {
      // The rest past this character, if any, gives way to the mark.
      std::size_t next = i + 1;
      while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
        ++next;
      return next < text.size() ? text.substr(0, i) + "\xE2\x80\xA6" : text;
    }
  }
  return text;
}

// How a result is marked, by a word and a sign beside the colour, for a reader who cannot tell the
// colours apart and for a page printed in black.
struct ResultLook {
  const char *style, *sign;
};
ResultLook resultLook(const std::string &result) {
  if (result == "right")
    return {"right", "\xE2\x9C\x93"}; // ✓
  if (result == "wrong")
    return {"wrong", "\xE2\x9C\x97"}; // ✗
  if (result == "does not build")
    return {"unbuilt", "\xE2\x9C\x97"};
  if (result == "no search yet")
    return {"unsearched", "\xE2\x97\x8B"}; // ○
  if (result == "not graded")
    return {"ungraded", "\xE2\x80\x93"}; // –
  return {"other", ""};
}

const char *style = R"(
:root { color-scheme: light; --ink: #1f2328; --muted: #59636e; --line: #d0d7de;
  --pale: #f6f8fa; --lost: #a40e26; --lost-pale: #ffebe9; --right: #116329; --late: #7d4e00; }
* { box-sizing: border-box; }
body { margin: 0 auto; max-width: 1260px; padding: 20px 24px 48px; color: var(--ink);
  background: #fff; font: 15px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans",
  "DejaVu Sans", "Liberation Sans", sans-serif; }
h1 { font-size: 1.55rem; margin: 0 0 .4em; overflow-wrap: anywhere; }
h2 { font-size: 1.15rem; margin: 1.8em 0 .6em; padding-bottom: .25em;
  border-bottom: 1px solid var(--line); }
p { margin: .5em 0; }
.glance { padding: .6em .9em; background: var(--pale); border-left: 4px solid #8c959f; }
.muted, .of { color: var(--muted); }
.of { font-weight: normal; font-size: .82em; }
.key { font-size: .9rem; color: var(--muted); }
ol.steps { margin: .3em 0 .8em; padding: 0; list-style: none; display: flex; flex-wrap: wrap;
  gap: .2em 1.4em; font-size: .9rem; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; font-variant-numeric: tabular-nums; }
th, td { padding: .4em .55em; border-bottom: 1px solid var(--line); text-align: left;
  vertical-align: top; }
thead th { background: var(--pale); font-size: .85rem; font-weight: 600; vertical-align: bottom;
  border-bottom: 2px solid #8c959f; white-space: normal; }
tbody tr:nth-child(even) td { background: #fbfbfc; }
.num { text-align: right; white-space: nowrap; }
th.step { text-align: right; min-width: 5.4em; }
.step-name { display: block; font-weight: normal; color: var(--muted); }
.step-most { display: none; }
td.student { min-width: 10em; max-width: 18em; overflow-wrap: anywhere; font-weight: 600; }
td.id { min-width: 5.5em; max-width: 12em; overflow-wrap: anywhere; color: var(--muted); }
thead th.num { white-space: normal; }
/* Above the stripes of the rows. */
tbody tr:nth-child(n) td.lost { background: var(--lost-pale); color: var(--lost);
  font-weight: 700; }
.tag { display: inline-block; padding: 0 .45em; border: 1px solid currentColor; border-radius: 4px;
  font-size: .78rem; font-weight: 700; letter-spacing: .02em; }
.late { color: var(--late); margin-left: .4em; vertical-align: 1px; }
td.result { white-space: nowrap; font-weight: 600; }
.result.right { color: var(--right); }
.result.wrong, .result.unbuilt { color: var(--lost); }
.result.unsearched, .result.ungraded, .result.other { color: var(--muted); }
td.more { white-space: nowrap; }
td.more a { white-space: nowrap; margin-right: .5em; }
a { color: #0550ae; }
svg.chart { display: block; width: 100%; max-width: 820px; height: auto; }
.chart text { font-size: 13px; fill: var(--ink); }
.chart .value { font-variant-numeric: tabular-nums; }
.chart .bar { fill: #4a78b5; }
.chart .bar.best { fill: #2f6f4f; }
.chart .best-name { font-weight: 700; }
.chart .best-line { stroke: #2f6f4f; stroke-width: 1; stroke-dasharray: 3 3; }
.chart .break { stroke: #fff; stroke-width: 2.5; }
.chart .arrow { fill: #4a78b5; }
details { border: 1px solid var(--line); border-radius: 6px; margin: .45em 0; }
details[open] summary { border-bottom: 1px solid var(--line); }
summary { cursor: pointer; padding: .45em .8em; overflow-wrap: anywhere; }
summary .who { font-weight: 600; }
pre.reasons { margin: 0; padding: .7em .9em; background: var(--pale); white-space: pre-wrap;
  overflow-wrap: anywhere; font: 13px/1.45 ui-monospace, "DejaVu Sans Mono", Menlo, Consolas,
  monospace; }
/* Narrower, each step's column shows its number and its most in the heading and the points alone
   below it, and a result may take two lines, so that the table still fits 800 pixels. */
@media (max-width: 1000px) {
  body { padding: 14px 12px 40px; font-size: 14px; }
  th, td { padding: .35em .35em; }
  th.step { min-width: 0; }
  .step-name, td .of { display: none; }
  .step-most { display: inline; }
  td.student { min-width: 8.5em; }
  td.result { white-space: normal; min-width: 6.5em; }
  td.more { white-space: normal; }
}
@media print { .scroll { overflow: visible; } a { color: inherit; } }
)";

// The chart's measures, in the SVG's units, which are pixels where the page is wide enough: the
// names take a column of their own, the best search's bar is bestLength long, and no bar is longer
// than longest, so that one search far from the best leaves the others' bars apart.
constexpr double chartWidth = 820, nameEnd = 222, barStart = 232, bestLength = 180, longest = 450,
                 barHeight = 18, rowHeight = 27, chartTop = 8;
constexpr std::size_t nameCharacters = 28;

struct Bar {
  std::string name; // as the page shows it: whole and escaped
  double average;
  bool best;
};

std::string svgNumber(double value) { return fixedDecimals(value, 1); }

void writeChart(std::ostream &out, const std::vector<Bar> &bars, double bestAverage) {
  // A best average of 0 is not one that grade gives; the bars then take the largest as their unit.
  double unit = bestAverage, largest = 0;
  for (const Bar &bar : bars)
    if (std::isfinite(bar.average))
      largest = std::max(largest, bar.average);
  if (!(unit > 0))
    unit = largest;
  double height = chartTop * 2 + rowHeight * static_cast<double>(bars.size());
  out << "<svg class=\"chart\" viewBox=\"0 0 " << svgNumber(chartWidth) << " " << svgNumber(height)
      << "\" width=\"" << svgNumber(chartWidth) << "\" height=\"" << svgNumber(height)
      << "\" role=\"img\" aria-labelledby=\"chart-title\">\n"
      << "<title id=\"chart-title\">Average guesses over 1..1024 of the right searches, beside "
         "the best search&#39;s</title>\n";
  if (unit > 0)
    out << "<line class=\"best-line\" x1=\"" << svgNumber(barStart + bestLength) << "\" y1=\""
        << svgNumber(chartTop / 2) << "\" x2=\"" << svgNumber(barStart + bestLength) << "\" y2=\""
        << svgNumber(height - chartTop / 2) << "\"/>\n";
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const Bar &bar = bars[i];
    double y = chartTop + rowHeight * static_cast<double>(i) + (rowHeight - barHeight) / 2;
    double length = unit > 0 ? bar.average / unit * bestLength : 0;
    bool goesOn = !std::isfinite(length) || length > longest;
    length = goesOn ? longest : std::max(0.0, length);
    std::string shown = fixedDecimals(bar.average, 2);
    out << "<g><title>" << bar.name << ": " << shown << " guesses on average";
    if (!bar.best && bestAverage > 0)
      out << ", " << fixedDecimals(bar.average / bestAverage, 2) << " times the best";
    out << "</title>\n<text class=\"name" << (bar.best ? " best-name" : "") << "\" x=\""
        << svgNumber(nameEnd) << "\" y=\"" << svgNumber(y + barHeight - 4.5)
        << "\" text-anchor=\"end\">" << shortened(bar.name, nameCharacters) << "</text>\n"
        << "<rect class=\"bar" << (bar.best ? " best" : "") << "\" x=\"" << svgNumber(barStart)
        << "\" y=\"" << svgNumber(y) << "\" width=\"" << svgNumber(length) << "\" height=\""
        << svgNumber(barHeight) << "\"/>\n";
    double end = barStart + length;
    if (goesOn) {
      // The break sign across the bar's end and an arrow past it: the bar goes on.
      out << "<g class=\"goes-on\">";
      for (double at : {end - 16, end - 9})
        out << "<line class=\"break\" x1=\"" << svgNumber(at - 3) << "\" y1=\""
            << svgNumber(y + barHeight + 1) << "\" x2=\"" << svgNumber(at + 3) << "\" y2=\""
            << svgNumber(y - 1) << "\"/>";
      out << "<polygon class=\"arrow\" points=\"" << svgNumber(end + 2) << "," << svgNumber(y)
          << " " << svgNumber(end + 11) << "," << svgNumber(y + barHeight / 2) << " "
          << svgNumber(end + 2) << "," << svgNumber(y + barHeight) << "\"/></g>\n";
      end += 11;
    }
    out << "<text class=\"value\" x=\"" << svgNumber(end + 6) << "\" y=\""
        << svgNumber(y + barHeight - 4.5) << "\">" << shown << "</text>\n</g>\n";
  }
  out << "</svg>\n";
}

std::string plural(std::size_t count, const char *one, const char *many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string classPage(const ClassPage &page) {
  int most = 0;
  for (const PageStep &step : page.steps)
    most += step.points;
  std::string title = page.title.empty() ? "the class" : page.title;
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<title>Grades of " << html(title) << "</title>\n<style>" << style
      << "</style>\n</head>\n<body>\n<h1>Grades of " << html(title) << "</h1>\n";
  if (!page.classLine.empty())
    out << "<p class=\"glance\">" << html(page.classLine) << "</p>\n";

  out << "<h2>The class</h2>\n";
  if (page.rows.empty()) {
    out << "<p>No student was graded.</p>\n";
  } else {
    out << "<p class=\"key\">Each step&#39;s points are out of its most. \xE2\x9C\x97 marks a step "
           "that lost points; why is under the table, and in the student&#39;s report.</p>\n"
        << "<ol class=\"steps\">";
    for (std::size_t step = 0; step < page.steps.size(); ++step)
      out << "<li><b>" << step + 1 << "</b> " << html(page.steps[step].name) << " ("
          << page.steps[step].points << ")</li>";
    out << "</ol>\n<div class=\"scroll\">\n<table>\n<thead>\n<tr><th>Student</th><th>Id</th>";
    for (std::size_t step = 0; step < page.steps.size(); ++step)
      out << "<th class=\"step\">" << step + 1 << "<span class=\"step-most of\">/"
          << page.steps[step].points << "</span><span class=\"step-name\">"
          << html(page.steps[step].name) << "</span></th>";
    out << "<th class=\"num\">Total<span class=\"of\">/" << most << "</span></th><th>Result</th>"
        << "<th class=\"num\">Average</th><th class=\"num\">Times the best</th><th>More</th>"
        << "</tr>\n</thead>\n<tbody>\n";
    for (std::size_t i = 0; i < page.rows.size(); ++i) {
      const PageRow &row = page.rows[i];
      ResultLook look = resultLook(row.result);
      // A late mark beside the name, in words, where a column of its own would mostly be empty.
      out << "<tr id=\"row-" << i + 1 << "\"><td class=\"student\">" << html(row.student)
          << (row.late ? "<span class=\"tag late\">late</span>" : "") << "</td><td class=\"id\">"
          << html(row.id) << "</td>";
      for (std::size_t step = 0; step < page.steps.size(); ++step) {
        if (step >= row.points.size()) {
          out << "<td class=\"num muted\">\xE2\x80\x93</td>"; // not graded, so no points
          continue;
        }
        int points = row.points[step], of = page.steps[step].points;
        bool lost = points < of;
        out << "<td class=\"num" << (lost ? " lost" : "") << "\""
            << (lost ? " title=\"points lost\">\xE2\x9C\x97 " : ">") << points
            << "<span class=\"of\">/" << of << "</span></td>";
      }
      out << "<td class=\"num\">";
      if (row.points.empty() && row.total == 0)
        out << "<span class=\"muted\">\xE2\x80\x93</span>";
      else
        out << row.total << "<span class=\"of\">/" << most << "</span>";
      out << "</td><td class=\"result " << look.style << "\">";
      if (*look.sign)
        out << "<span aria-hidden=\"true\">" << look.sign << "</span> ";
      out << html(row.result) << "</td><td class=\"num\">"
          << (row.average ? fixedDecimals(*row.average, 2) : "") << "</td><td class=\"num\">"
          << (row.timesBest ? fixedDecimals(*row.timesBest, 2) + "\xC3\x97" : "") << "</td>"
          << "<td class=\"more\">";
      if (!row.reasons.empty())
        out << "<a href=\"#why-" << i + 1 << "\">why</a> ";
      if (!row.report.empty())
        out << "<a href=\"" << pathReference(row.report) << "\">report</a>";
      out << "</td></tr>\n";
    }
    out << "</tbody>\n</table>\n</div>\n";
  }

  out << "<h2>Average guesses over 1..1024</h2>\n";
  std::vector<Bar> bars{{"best search", page.bestAverage, true}};
  for (const PageRow &row : page.rows)
    if (row.result == "right" && row.average)
      bars.push_back({html(row.student), *row.average, false});
  if (bars.size() == 1) {
    out << "<p>No search is right yet, so no average stands beside the best search&#39;s, "
        << fixedDecimals(page.bestAverage, 2) << ".</p>\n";
  } else {
    out << "<p class=\"key\">The right searches, beside the best search. The dashed line is the "
           "best&#39;s average; a bar cut short with an arrow goes on past "
        << fixedDecimals(longest / bestLength, 1) << " times it.</p>\n";
    writeChart(out, bars, page.bestAverage);
  }

  out << "<h2>Why points were lost</h2>\n";
  std::vector<std::string> withoutReasons;
  for (std::size_t i = 0; i < page.rows.size(); ++i) {
    const PageRow &row = page.rows[i];
    if (row.reasons.empty()) {
      withoutReasons.push_back(html(row.student));
      continue;
    }
    out << "<details open id=\"why-" << i + 1 << "\"><summary><span class=\"who\">"
        << html(row.student) << "</span>";
    if (!row.id.empty())
      out << " <span class=\"muted\">(" << html(row.id) << ")</span>";
    out << " \xE2\x80\x94 ";
    if (!row.points.empty() || row.total != 0)
      out << row.total << " of " << most << ", ";
    out << html(row.result) << ", " << plural(row.reasons.size(), "line", "lines")
        << "</summary>\n<pre class=\"reasons\">";
    for (const std::string &reason : row.reasons)
      out << html(reason) << "\n";
    out << "</pre></details>\n";
  }
  // A student without reasons may have lost none, or may not have been graded: the page says only
  // that there is none to show, and for whom.
  if (page.rows.empty() || withoutReasons.size() == page.rows.size()) {
    out << "<p>No reason to show.</p>\n";
  } else if (!withoutReasons.empty()) {
    out << "<p class=\"muted\">No reason to show for ";
    for (std::size_t i = 0; i < withoutReasons.size(); ++i)
      out << (i == 0 ? "" : i + 1 == withoutReasons.size() ? " and " : ", ") << withoutReasons[i];
    out << ".</p>\n";
  }
  out << "</body>\n</html>\n";
  return out.str();
}
