// The rows of a class from a bulk download, as GRADING-FORMATS.md describes each system's. Names
// are taken apart by hand, since <regex> alone takes seconds to compile.
#include "downloads.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<fs::path>;

// A file of a submission, by the name the student gave it: as uploaded, or its path in its folder.
struct Found {
  fs::path path;
  std::string shown;
};

std::string nameOf(const fs::path &path) { return path.filename().u8string(); }

bool endsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isCpp(const std::string &name) { return endsWith(name, ".cpp"); }
bool isZip(const std::string &name) { return endsWith(name, ".zip") || endsWith(name, ".ZIP"); }
bool isDigits(const std::string &text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// What the path is, itself: a link is not followed.
fs::file_type typeOf(const fs::path &path) {
  std::error_code error;
  return fs::symlink_status(path, error).type();
}
bool isFolder(const fs::path &path) { return typeOf(path) == fs::file_type::directory; }
bool isLink(const fs::path &path) { return typeOf(path) == fs::file_type::symlink; }

// The text without the blanks around it, nor the carriage return of a line of Windows.
std::string trimmed(const std::string &text) {
  std::size_t start = text.find_first_not_of(" \t\r");
  return start == std::string::npos
             ? ""
             : text.substr(start, text.find_last_not_of(" \t\r") + 1 - start);
}

std::vector<std::string> split(const std::string &text, char at) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t stop; (stop = text.find(at, start)) != std::string::npos; start = stop + 1)
    parts.push_back(text.substr(start, stop - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string joined(const std::vector<std::string> &parts, std::size_t from, std::size_t to,
                   const std::string &between) {
  std::string text;
  for (std::size_t i = from; i < to; ++i)
    text += (i == from ? "" : between) + parts[i];
  return text;
}

// Names as a teacher reads them, at most six and how many more: "a, b and c" or "a, b, c".
std::string listed(const std::vector<std::string> &names, const std::string &last) {
  std::size_t shown = std::min<std::size_t>(names.size(), 6);
  std::string text;
  for (std::size_t i = 0; i < shown; ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
  if (shown < names.size())
    text += " and " + std::to_string(names.size() - shown) + " more";
  return text;
}

std::string linkWords(const fs::path &link, const std::string &shown) {
  std::error_code error;
  return (shown.empty() ? "" : shown + " ") + "is a symbolic link, to " +
         fs::read_symlink(link, error).u8string() + ": only a student's own file is graded";
}

// Why a file picked is not graded: a link is not followed, and a pipe or a device is not read.
std::string refusal(const Found &file) {
  fs::file_type type = typeOf(file.path);
  return type == fs::file_type::symlink   ? linkWords(file.path, file.shown)
         : type == fs::file_type::regular ? ""
                                          : file.shown + " is not a plain file";
}

// The file to grade by the folder rule: the shallowest main.cpp, else the only .cpp file. Where it
// is refused, or there is none, why in whyNot.
const Found *picked(const std::vector<Found> &files, std::string &whyNot) {
  auto depth = [](const Found &file) {
    return std::count(file.shown.begin(), file.shown.end(), '/');
  };
  auto isMain = [](const Found &file) {
    return file.shown == "main.cpp" || endsWith(file.shown, "/main.cpp");
  };
  long shallowest = -1; // of a main.cpp, where there is one
  for (const Found &file : files)
    if (isMain(file) && (shallowest < 0 || depth(file) < shallowest))
      shallowest = depth(file);
  std::vector<const Found *> sources;
  std::vector<std::string> names;
  for (const Found &file : files)
    if (shallowest < 0 ? isCpp(file.shown) : isMain(file) && depth(file) == shallowest) {
      sources.push_back(&file);
      names.push_back(file.shown);
    }
  if (sources.size() == 1) {
    whyNot = refusal(*sources.front());
    return sources.front();
  }
  if (!sources.empty()) {
    whyNot = "holds " + std::to_string(sources.size()) +
             (shallowest < 0 ? " .cpp files and no main.cpp: " : " main.cpp files at one depth: ") +
             listed(names, ", ");
  } else {
    for (const Found &file : files)
      names.push_back(file.shown);
    whyNot = names.empty() ? "is empty" : "holds no .cpp file, only " + listed(names, " and ");
  }
  return nullptr;
}

// Every file in the folder and in its folders but the hidden ones, without following a link.
std::optional<std::vector<Found>> filesIn(const fs::path &folder, std::string &whyNot) {
  std::vector<Found> files;
  std::error_code error;
  fs::recursive_directory_iterator each(folder, error), end;
  for (; !error && each != end; each.increment(error)) {
    bool isFolder = each->symlink_status(error).type() == fs::file_type::directory;
    if (nameOf(each->path())[0] == '.' && isFolder)
      each.disable_recursion_pending();
    else if (nameOf(each->path())[0] != '.' && !isFolder)
      files.push_back({each->path(), each->path().lexically_relative(folder).generic_u8string()});
  }
  if (error) {
    whyNot = "cannot be read (" + error.message() + ")";
    return std::nullopt;
  }
  std::sort(files.begin(), files.end(),
            [](const Found &a, const Found &b) { return a.shown < b.shown; });
  return files;
}

// A zip's bytes, read as little-endian numbers; a read past the end marks it broken.
struct ZipBytes {
  std::string data;
  bool broken = false;

  bool fits(std::uint64_t at, std::uint64_t length) {
    broken = broken || at > data.size() || length > data.size() - at;
    return !broken;
  }
  std::uint64_t number(std::uint64_t at, std::uint64_t width) {
    std::uint64_t value = 0;
    for (std::uint64_t i = width; fits(at, width) && i-- > 0;)
      value = value << 8 | static_cast<unsigned char>(data[at + i]);
    return value;
  }
  std::string text(std::uint64_t at, std::uint64_t length) {
    return fits(at, length) ? data.substr(at, length) : "";
  }
};

// The names of a zip's entries, from its list of files and from each entry's own header, as an
// unzip may read either, and whether each is a symbolic link; nothing where they cannot be read,
// as in a Zip64 file, which no student's sources need.
std::optional<std::vector<std::pair<std::string, bool>>> zipNames(ZipBytes &zip) {
  // The record that ends the zip, before a comment of at most 64 KiB, says where the list is.
  std::uint64_t size = zip.data.size(), end = size < 22 ? 0 : size - 22;
  while (end > 0 && size - end < 22 + 0xFFFF && zip.number(end, 4) != 0x06054b50)
    --end;
  if (zip.number(end, 4) != 0x06054b50)
    return std::nullopt;
  std::uint64_t count = zip.number(end + 10, 2), at = zip.number(end + 16, 4);
  std::vector<std::pair<std::string, bool>> names;
  for (std::uint64_t i = 0; i < count && !zip.broken; ++i) {
    std::uint64_t made = zip.number(at + 5, 1), length = zip.number(at + 28, 2);
    std::uint64_t mode = zip.number(at + 38, 4) >> 16, local = zip.number(at + 42, 4);
    if (zip.number(at, 4) != 0x02014b50 || zip.number(local, 4) != 0x04034b50)
      return std::nullopt;
    names.emplace_back(zip.text(at + 46, length), made == 3 && (mode & 0170000) == 0120000);
    names.emplace_back(zip.text(local + 30, zip.number(local + 26, 2)), false);
    at += 46 + length + zip.number(at + 30, 2) + zip.number(at + 32, 2);
  }
  return zip.broken ? std::nullopt : std::optional(names);
}

// Whether a name in a zip would land outside the folder that it is unpacked in.
bool landsOutside(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  std::vector<std::string> parts = split(name, '/');
  return name.empty() || name[0] == '/' || (name.size() > 1 && name[1] == ':') ||
         std::find(parts.begin(), parts.end(), "..") != parts.end();
}

constexpr std::uintmax_t zipLimit = 64 << 20; // far more than a student's sources take

// Why the zip may not be unpacked; nothing where it may.
std::string unsafeZip(const fs::path &path) {
  std::error_code error;
  if (fs::file_size(path, error) > zipLimit) // as its size is where it cannot be read
    return "is a zip that cannot be read, or of more than 64 MiB";
  std::ifstream in(path, std::ios::binary);
  ZipBytes zip{std::string(std::istreambuf_iterator<char>(in), {})};
  std::optional<std::vector<std::pair<std::string, bool>>> names = zipNames(zip);
  if (!names)
    return "is a zip that could not be unpacked: its list of files cannot be read";
  for (const auto &[name, link] : *names) {
    if (landsOutside(name))
      return "is a zip that holds " + name + ", which would land outside its folder";
    if (link)
      return "is a zip that holds " + name +
             ", a symbolic link: only a student's own file is graded";
  }
  return "";
}

// Unpacks the zips of a download, each into a new folder under scratch.
struct Unpacker {
  const fs::path &scratch;
  const Unzip &unzip;
  int made = 0;

  // The folder that the zip is unpacked in; nothing, and why not, where it is not.
  fs::path unpacked(const fs::path &zip, std::string &whyNot) {
    if (!(whyNot = unsafeZip(zip)).empty())
      return {};
    std::error_code error;
    fs::create_directories(scratch, error);
    fs::path folder;
    do
      folder = scratch / ("unzipped-" + std::to_string(++made));
    while (!fs::create_directory(folder, error) && !error);
    if (error || !unzip(zip, folder)) {
      whyNot = "is a zip that could not be unpacked";
      return {};
    }
    return folder;
  }
};

// Takes the row's source from its submission's files, unpacking its one zip where it has no .cpp
// file; the file taken or refused, where there is one.
const Found *take(Entry &row, const std::vector<Found> &files, Unpacker &unpacker) {
  const Found *pick = picked(files, row.notGraded);
  std::vector<const Found *> zips;
  for (const Found &file : files)
    if (isZip(file.shown))
      zips.push_back(&file);
  bool anyCpp =
      std::any_of(files.begin(), files.end(), [](auto &file) { return isCpp(file.shown); });
  if (pick || anyCpp || zips.size() != 1) {
    row.source = pick && row.notGraded.empty() ? pick->path : fs::path();
    return pick;
  }
  const Found &zip = *zips.front();
  if (!(row.notGraded = refusal(zip)).empty())
    return &zip;
  std::string why;
  fs::path folder = unpacker.unpacked(zip.path, why);
  if (!folder.empty())
    row.source = sourceIn(folder, why);
  row.notGraded = row.source.empty() ? zip.shown + " " + why : "";
  return &zip;
}

// Takes the row's source from its entry alone: a folder, or a .cpp file or a zip by itself.
void takeEntry(Entry &row, Unpacker &unpacker) {
  std::string name = nameOf(row.entry);
  if (isLink(row.entry))
    row.notGraded = linkWords(row.entry, "");
  else if (isFolder(row.entry)) {
    if (std::optional<std::vector<Found>> files = filesIn(row.entry, row.notGraded))
      take(row, *files, unpacker);
  } else if (isCpp(name) || isZip(name)) {
    take(row, {{row.entry, name}}, unpacker);
  } else {
    row.notGraded = "is not a .cpp file, a zip or a folder";
  }
}

// An entry of the download as its system names it: a row of its own (a folder a student), or one
// of a student's files, from one of their attempts, with its name as uploaded (none for a receipt)
// and when it was sent, for an order.
struct Named {
  std::string student, id;
  bool own;
  std::string attempt, uploaded, sent;
  bool late;
  fs::path path;
};

Named own(const std::string &student, const std::string &id, const fs::path &entry) {
  return {student, id, true, "", "", "", false, entry};
}
Named file(const std::string &student, const std::string &id, const std::string &attempt,
           const std::string &uploaded, const fs::path &entry) {
  return {student, id, false, attempt, uploaded, "", false, entry};
}
Entry rowOf(const Named &named, const std::string &system, const std::string &notGraded = "") {
  return {named.student, named.id, false, system, named.path, {}, notGraded};
}

// The student of an entry that no system names: up to the first _, as grade has always taken it.
std::string plainStudent(const fs::path &entry) {
  std::string name = isFolder(entry) ? nameOf(entry) : entry.stem().u8string();
  std::size_t underscore = name.find('_');
  return underscore == 0 || underscore == std::string::npos ? name : name.substr(0, underscore);
}

// The rows of the entries, as the system names them: a row an entry of its own, and a row a
// student of their files, of their latest attempt, each the one sent last under its name. An entry
// that the system does not name is a row that says so.
template <typename Namer>
std::vector<Entry> rowsNamed(const Entries &entries, const std::string &system, Unpacker &unpacker,
                             Namer name) {
  std::vector<Entry> rows;
  // Of each id, the files of each attempt by their names.
  std::map<std::string, std::map<std::string, std::map<std::string, Named>>> files;
  for (const fs::path &entry : entries) {
    std::optional<Named> named = name(entry);
    if (!named) {
      rows.push_back(rowOf(own(plainStudent(entry), "", entry), system,
                           isLink(entry) ? linkWords(entry, "")
                                         : "is not named as " + system + " names a submission"));
    } else if (named->own) {
      takeEntry(rows.emplace_back(rowOf(*named, system)), unpacker);
    } else {
      Named &kept = files[named->id][named->attempt][named->uploaded];
      if (kept.path.empty() || kept.sent < named->sent)
        kept = *named;
    }
  }
  for (const auto &[id, attempts] : files) {
    const auto &[attempt, byName] = *attempts.rbegin();
    const Named &first = byName.begin()->second;
    Entry &row = rows.emplace_back(rowOf(first, system));
    std::vector<Found> uploads;
    for (const auto &[uploaded, file] : byName)
      if (!uploaded.empty())
        uploads.push_back({file.path, uploaded});
    const Found *taken = uploads.empty() ? nullptr : take(row, uploads, unpacker);
    row.entry = taken ? taken->path : uploads.empty() ? first.path : uploads.front().path;
    if (uploads.empty())
      row.notGraded = "its latest attempt, of " + attempt + ", has no file beside its receipt";
    // Late where the file taken is; where none is taken, where any is.
    for (const auto &[uploaded, file] : byName)
      row.late = row.late || (file.late && (!taken || file.path == row.entry));
  }
  return rows;
}

// Canvas: lastnamefirstname_[LATE_]userid_attachmentid_name, where a file sent again is
// name-1.ext, name-2.ext, and a C++ file may have .txt added.
std::optional<Named> canvasName(const fs::path &entry) {
  std::vector<std::string> parts = split(nameOf(entry), '_');
  for (std::size_t at = 1; at + 2 < parts.size() && !isFolder(entry); ++at) {
    bool late = parts[at] == "LATE";
    std::size_t id = at + late;
    if (id + 2 >= parts.size() || !isDigits(parts[id]) || !isDigits(parts[id + 1]))
      continue;
    std::string name = joined(parts, id + 2, parts.size(), "_"), resent;
    if (endsWith(name, ".cpp.txt"))
      name.erase(name.size() - 4);
    std::size_t dot = std::min(name.rfind('.'), name.size()), dash = name.rfind('-', dot);
    if (dash != std::string::npos && dash > 0 && isDigits(name.substr(dash + 1, dot - dash - 1))) {
      resent = name.substr(dash + 1, dot - dash - 1);
      name.erase(dash, dot - dash);
    }
    // Sent after by its -N, then by its attachment's id, each a number of at most 20 digits.
    auto number = [](const std::string &digits) {
      return std::string(20 - std::min<std::size_t>(digits.size(), 20), '0') + digits;
    };
    Named named = file(joined(parts, 0, at, "_"), parts[id], "", name, entry);
    named.sent = number(resent) + number(parts[id + 1]);
    named.late = late;
    return named;
  }
  return std::nullopt;
}

bool isCanvasFile(const fs::path &entry) { return canvasName(entry).has_value(); }

// Moodle: Full Name_participantid_assignsubmission_plugin_, a folder, or that and a file's name.
std::optional<Named> moodleName(const fs::path &entry) {
  std::string name = nameOf(entry), mark = "_assignsubmission_";
  std::size_t at = name.find(mark);
  if (at == std::string::npos || at == 0)
    return std::nullopt;
  std::size_t id = name.rfind('_', at - 1), plugin = name.find('_', at + mark.size());
  std::string student = name.substr(0, id), number = name.substr(id + 1, at - id - 1);
  if (id == std::string::npos || !isDigits(number))
    return std::nullopt;
  if (isFolder(entry) || isLink(entry))
    return own(student, number, entry);
  std::string uploaded = plugin == std::string::npos ? "" : name.substr(plugin + 1);
  return file(student, number, "", uploaded.empty() ? name : uploaded, entry);
}

bool isMoodleName(const fs::path &entry) { return moodleName(entry).has_value(); }

// Blackboard: AssignmentName_username_attempt_YYYY-MM-DD-HH-MM-SS, then .txt for the attempt's
// receipt, or _ and the name of a file of the attempt.
struct AttemptName {
  std::string prefix, date, uploaded; // the prefix is the assignment's name and the username
  bool receipt;
};

bool isDate(const std::string &text) {
  const std::string shape = "0000-00-00-00-00-00";
  auto fits = [](char shaped, char c) {
    return shaped == '-' ? c == '-' : std::isdigit(static_cast<unsigned char>(c)) != 0;
  };
  return text.size() == shape.size() && std::equal(shape.begin(), shape.end(), text.begin(), fits);
}

std::optional<AttemptName> attemptName(const fs::path &entry) {
  std::string name = nameOf(entry), mark = "_attempt_";
  for (std::size_t at = name.find(mark); at != std::string::npos; at = name.find(mark, at + 1)) {
    std::string date = name.substr(at + mark.size(), 19);
    std::string rest = name.substr(std::min(at + mark.size() + 19, name.size()));
    if (at > 0 && isDate(date) && (rest == ".txt" || (rest.size() > 1 && rest[0] == '_')))
      return AttemptName{name.substr(0, at), date, rest == ".txt" ? "" : rest.substr(1),
                         rest == ".txt"};
  }
  return std::nullopt;
}

bool isReceipt(const fs::path &entry) {
  std::optional<AttemptName> name = attemptName(entry);
  return name && name->receipt && typeOf(entry) == fs::file_type::regular;
}

// The full name and the username of a receipt's line "Name: First Last (username)".
std::pair<std::string, std::string> receiptName(const fs::path &receipt) {
  std::ifstream in(receipt, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    line = trimmed(line.substr(line.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0)); // after a BOM
    if (line.rfind("Name:", 0) != 0)
      continue;
    std::string name = trimmed(line.substr(5));
    std::size_t open = name.rfind('(');
    if (open == std::string::npos || name.back() != ')')
      return {name, ""};
    return {trimmed(name.substr(0, open)), name.substr(open + 1, name.size() - open - 2)};
  }
  return {};
}

// A file of an attempt, or its receipt, named by the receipt beside it: its username where the
// prefix ends in it (a username may hold a _), else what follows the prefix's last _.
std::optional<Named> blackboardName(const fs::path &entry) {
  std::optional<AttemptName> name = isFolder(entry) ? std::nullopt : attemptName(entry);
  if (!name || (name->receipt && !isReceipt(entry)))
    return std::nullopt;
  fs::path receipt =
      entry.parent_path() / fs::u8path(name->prefix + "_attempt_" + name->date + ".txt");
  auto [fullName, user] =
      isReceipt(receipt) ? receiptName(receipt) : std::pair<std::string, std::string>();
  if (user.empty() || !endsWith(name->prefix, "_" + user))
    user = name->prefix.substr(name->prefix.rfind('_') + 1);
  return file(fullName.empty() ? user : fullName, user, name->date, name->uploaded, entry);
}

// Gradescope's export: submission_metadata.yml, read for the submitters of each submission.
struct Submitter {
  std::string name, sid, email;
};

std::string unquoted(std::string text) {
  char quote = text.empty() ? '\0' : text[0];
  if (text.size() >= 2 && (quote == '\'' || quote == '"') && text.back() == quote) {
    text = text.substr(1, text.size() - 2);
    // '' within single quotes, and \ and a character within double quotes, are the character.
    std::string escape = quote == '\'' ? "''" : "\\";
    for (std::size_t at = 0; (at = text.find(escape, at)) != std::string::npos; ++at)
      text.erase(at, 1);
  }
  return text == "~" || text == "null" ? "" : text;
}

// The submitters of each submission_<id>: the items of its :submitters:, a list either indented
// under the key or level with it, as YAML allows both. A key is written :key: or key:, and ends at
// the first colon that a blank or the end of the line follows.
std::map<std::string, std::vector<Submitter>> submittersIn(const fs::path &metadata) {
  std::map<std::string, std::vector<Submitter>> found;
  std::ifstream in(metadata, std::ios::binary);
  std::string submission;
  std::optional<std::size_t> keys, list; // the indentation of its keys, and of its :submitters:
  for (std::string line; std::getline(in, line);) {
    std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    bool item = line.compare(indent, 2, "- ") == 0;
    std::string rest = trimmed(line.substr(indent + (item ? 2 : 0)));
    std::size_t from = rest.rfind(':', 0) == 0 ? 1 : 0, colon = rest.find(':', from);
    while (colon != std::string::npos && colon + 1 < rest.size() && rest[colon + 1] != ' ')
      colon = rest.find(':', colon + 1);
    if (rest.empty() || rest[0] == '#' || colon == std::string::npos)
      continue;
    std::string key = unquoted(rest.substr(from, colon - from));
    if (indent == 0 && !item) {
      submission = key;
      keys = list = std::nullopt;
    } else if (list && (indent > *list || (item && indent == *list))) {
      std::vector<Submitter> &people = found[submission];
      if (item)
        people.emplace_back();
      for (auto [name, field] :
           {std::pair("name", &Submitter::name), std::pair("sid", &Submitter::sid),
            std::pair("email", &Submitter::email)})
        if (key == name && !people.empty())
          people.back().*field = unquoted(trimmed(rest.substr(colon + 1)));
    } else if (!submission.empty()) {
      keys = keys.value_or(indent);
      list = indent == *keys && key == "submitters" ? std::optional(indent) : std::nullopt;
    }
  }
  return found;
}

bool isGradescopeMetadata(const fs::path &entry) {
  return nameOf(entry) == "submission_metadata.yml" && !isFolder(entry);
}

std::vector<Entry> gradescopeRows(const Entries &entries, Unpacker &unpacker) {
  fs::path metadata = *std::find_if(entries.begin(), entries.end(), isGradescopeMetadata);
  std::map<std::string, std::vector<Submitter>> submitters;
  if (typeOf(metadata) == fs::file_type::regular)
    submitters = submittersIn(metadata);
  // A submission's names, joined with " and ", and their ids (the sid, else the email), with ";".
  auto named = [&](const std::string &submission, const fs::path &entry) {
    std::vector<std::string> names, ids;
    for (const Submitter &person : submitters[submission]) {
      names.push_back(person.name);
      if (!(person.sid.empty() ? person.email : person.sid).empty())
        ids.push_back(person.sid.empty() ? person.email : person.sid);
    }
    return own(names.empty() ? submission : joined(names, 0, names.size(), " and "),
               joined(ids, 0, ids.size(), ";"), entry);
  };
  Entries others;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(others),
               [&](const fs::path &entry) { return entry != metadata; });
  // Each submission's folder takes its submitters; those left have no folder.
  std::vector<Entry> rows = rowsNamed(others, "Gradescope", unpacker, [&](const fs::path &entry) {
    std::string name = nameOf(entry);
    if (name.rfind("submission_", 0) != 0 || !(isFolder(entry) || isLink(entry)))
      return std::optional<Named>();
    Named submission = named(name, entry);
    submitters.erase(name);
    return std::optional(submission);
  });
  for (const auto &[submission, people] : submitters)
    rows.push_back(rowOf(named(submission, metadata.parent_path() / submission), "Gradescope",
                         "is in submission_metadata.yml, but its folder is not in the download"));
  return rows;
}

// GitHub Classroom: a clone a student, <assignment>-<username>, with its .git.
bool isRepository(const fs::path &entry) {
  std::error_code error;
  return isFolder(entry) && fs::exists(fs::symlink_status(entry / ".git", error));
}

std::vector<Entry> classroomRows(const Entries &entries, Unpacker &unpacker) {
  std::vector<std::string> names;
  for (const fs::path &entry : entries)
    if (isRepository(entry))
      names.push_back(nameOf(entry));
  // The assignment's prefix that all the clones share, up to a -; none for a lone clone.
  std::string prefix = names.size() < 2 ? "" : names.front();
  for (const std::string &name : names)
    prefix.erase(std::mismatch(prefix.begin(), prefix.end(), name.begin(), name.end()).first,
                 prefix.end());
  prefix.erase(prefix.rfind('-') == std::string::npos ? 0 : prefix.rfind('-') + 1);
  return rowsNamed(entries, "GitHub Classroom", unpacker, [&](const fs::path &entry) {
    std::string user = nameOf(entry).substr(std::min(prefix.size(), nameOf(entry).size()));
    return isRepository(entry) ? std::optional(own(user, user, entry)) : std::nullopt;
  });
}

bool isBlackboardName(const fs::path &entry) { return blackboardName(entry).has_value(); }

std::vector<Entry> blackboardRows(const Entries &entries, Unpacker &unpacker) {
  return rowsNamed(entries, "Blackboard", unpacker, blackboardName);
}
std::vector<Entry> moodleRows(const Entries &entries, Unpacker &unpacker) {
  return rowsNamed(entries, "Moodle", unpacker, moodleName);
}
std::vector<Entry> canvasRows(const Entries &entries, Unpacker &unpacker) {
  return rowsNamed(entries, "Canvas", unpacker, canvasName);
}
// A plain folder: a .cpp file, a zip or a folder a student.
std::vector<Entry> plainRows(const Entries &entries, Unpacker &unpacker) {
  return rowsNamed(entries, "", unpacker, [](const fs::path &entry) {
    return std::optional(own(plainStudent(entry), "", entry));
  });
}

// The systems, each by a shape of entry that only its downloads have, in the order they are known.
struct System {
  bool (*shapes)(const fs::path &entry);
  std::vector<Entry> (*rows)(const Entries &entries, Unpacker &unpacker);
};
const System systems[] = {
    {isBlackboardName, blackboardRows}, {isGradescopeMetadata, gradescopeRows},
    {isMoodleName, moodleRows},         {isCanvasFile, canvasRows},
    {isRepository, classroomRows},      {nullptr, plainRows},
};

} // namespace

fs::path sourceIn(const fs::path &folder, std::string &whyNot) {
  whyNot = isLink(folder) ? linkWords(folder, "") : isFolder(folder) ? "" : "is not a folder";
  std::optional<std::vector<Found>> files = whyNot.empty() ? filesIn(folder, whyNot) : std::nullopt;
  const Found *pick = files ? picked(*files, whyNot) : nullptr;
  return pick && whyNot.empty() ? pick->path : fs::path();
}

std::vector<Entry> entriesIn(const fs::path &folder, const fs::path &scratch, const Unzip &unzip) {
  Entries entries;
  std::error_code error;
  for (fs::directory_iterator each(folder, error), end; !error && each != end;
       each.increment(error))
    if (nameOf(each->path())[0] != '.')
      entries.push_back(each->path());
  if (error)
    return {
        {folder.u8string(), "", false, "", folder, {}, "cannot be read (" + error.message() + ")"}};
  std::sort(entries.begin(), entries.end());
  Unpacker unpacker{scratch, unzip};
  // The first system that an entry has the shape of, else the last, a plain folder's.
  const System &system = *std::find_if(std::begin(systems), std::end(systems) - 1, [&](auto &each) {
    return std::any_of(entries.begin(), entries.end(), each.shapes);
  });
  std::vector<Entry> rows = system.rows(entries, unpacker);
  std::sort(rows.begin(), rows.end(), [](const Entry &a, const Entry &b) {
    return std::tie(a.student, a.id, a.entry) < std::tie(b.student, b.id, b.entry);
  });
  return rows;
}
