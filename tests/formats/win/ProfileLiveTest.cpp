// The profile engine against the system's own GetPrivateProfileStringA and
// WritePrivateProfileStringA (code page 936), live: every recorded case, and
// a seeded run of random small files and calls. Windows flavour only (the
// test command runs it under Wine).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/Profile.h"
#include "support/MiniJson.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::optional<std::string>;  // nullopt: a NULL pointer, or no file

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

Bytes fromHex(const mini_json::Value& v) {
  if (v.isNull()) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i + 1 < v.text.size(); i += 2) out += static_cast<char>(std::stoi(v.text.substr(i, 2), nullptr, 16));
  return out;
}

profile::OptText view(const Bytes& b) { return b ? profile::OptText(std::string_view(*b)) : std::nullopt; }
const char* pointer(const Bytes& b) { return b ? b->c_str() : nullptr; }

Bytes readFile(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One operation on a settings file.
struct Op {
  std::string kind;  // get, getnobuf, put, dump
  Bytes section, key, value;  // value: the default of a get
  unsigned size = 0;
};

// What an operation gave: the return value and, for a get, the bytes; for a dump, the file.
struct Outcome {
  unsigned ret = 0;
  Bytes bytes;
  bool operator==(const Outcome& o) const { return ret == o.ret && bytes == o.bytes; }
};

std::string describe(const Outcome& o) {
  return "ret " + std::to_string(o.ret) + (o.bytes ? " bytes " + hex(*o.bytes) : " (none)");
}

// A fresh folder standing for drive C: with the folder "ini" in it.
class Drive {
 public:
  explicit Drive(const std::string& name) {
    m_root = fs::temp_directory_path() / ("morvane-live-" + name + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                          std::to_string(++s_serial));
    fs::create_directories(m_root / "ini");
  }
  ~Drive() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  fs::path file() const { return m_root / "ini" / "test.ini"; }
  std::string ansiFile() const { return file().string(); }  // an ASCII path: the same in every code page

 private:
  fs::path m_root;
  static inline unsigned s_serial = 0;
};

Outcome runOurs(const Op& op, const Drive& d) {
  if (op.kind == "get") {
    const auto r = profile::get(view(op.section), view(op.key), view(op.value), op.size, d.file());
    return {r.ret, r.bytes};
  }
  if (op.kind == "getnobuf") return {profile::getNoBuffer(view(op.section), view(op.key), view(op.value), op.size, d.file()), {}};
  if (op.kind == "put") return {profile::put(view(op.section), view(op.key), view(op.value), d.file()) ? 1u : 0u, {}};
  return {0, readFile(d.file())};
}

Outcome runSystems(const Op& op, const Drive& d) {
  const std::string path = d.ansiFile();
  if (op.kind == "get" || op.kind == "getnobuf") {
    std::vector<char> buffer(op.size + 1, '\x7f');
    const DWORD ret = ::GetPrivateProfileStringA(pointer(op.section), pointer(op.key), pointer(op.value),
                                                 op.kind == "get" ? buffer.data() : nullptr, op.size, path.c_str());
    if (op.kind == "getnobuf") return {ret, {}};
    return {ret, std::string(buffer.data(), op.size == 0 ? 0 : ret)};
  }
  if (op.kind == "put")
    return {::WritePrivateProfileStringA(pointer(op.section), pointer(op.key), pointer(op.value), path.c_str()) ? 1u : 0u, {}};
  return {0, readFile(d.file())};
}

void writeInitial(const Drive& d, const Bytes& initial) {
  if (!initial) return;
  std::ofstream(d.file(), std::ios::binary) << *initial;
}

// A case in the recorded cases' form, to be added to them when it shows a difference.
std::string asVector(const std::string& name, const Bytes& initial, const std::vector<Op>& ops) {
  auto field = [](const Bytes& b) { return b ? "\"" + hex(*b) + "\"" : std::string("null"); };
  std::ostringstream out;
  out << "{\"name\": \"" << name << "\", \"path\": \"C:\\\\ini\\\\test.ini\", \"initial_file_hex\": " << field(initial)
      << ", \"ops\": [";
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Op& o = ops[i];
    out << (i ? ", " : "") << "{\"op\": \"" << o.kind << "\", \"section_hex\": " << field(o.section)
        << ", \"key_hex\": " << field(o.key) << ", \"" << (o.kind == "put" ? "value_hex" : "default_hex")
        << "\": " << field(o.value) << ", \"size\": " << o.size << "}";
  }
  out << "]}";
  return out.str();
}

bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool endsInBlanks(const Bytes& b) { return b && !b->empty() && (b->back() == ' ' || b->back() == '\t'); }

// Where Wine's profile functions and ours differ on purpose (README, "Windows"):
// - "truncated character": a get cut in the middle of a GBK character; Wine
//   returns size - 1, counting the byte it did not write; the recorded cases
//   (which hold) count the bytes written.
// - "lead byte": a GBK lead byte before a byte that cannot end the character;
//   Wine takes that byte into the character ('=', a blank, a bare CR go with
//   it); ours, as code page 936 on Windows, leaves it standing on its own.
// - "new key's blanks": a key with blanks at its end added to a new section;
//   Wine writes the blanks, ours writes the key as every other write does.
// - "default's blanks": the key list of a missing section with a default that
//   ends in blanks; Wine hands the default back as given, ours trims it as
//   for every other default.
// - "'=' for a name": a key written as "=" or holding one, or a line of the
//   file that starts with "=" (an entry without a name); Wine drops or doubles
//   some of these lines on a rewrite, ours keeps each line as it stands.
// The case holds a GBK lead byte before a byte that cannot end the character.
bool strayLeadByte(const std::string& text, std::size_t i) {
  if (i + 1 >= text.size() || !isLeadByte(static_cast<unsigned char>(text[i]))) return false;
  const unsigned char next = static_cast<unsigned char>(text[i + 1]);
  return next < 0x40 || next == 0x7F || next == 0xFF;
}

bool holdsStrayLeadByte(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (strayLeadByte(text, i)) return true;
    if (isLeadByte(static_cast<unsigned char>(text[i]))) ++i;
  }
  return false;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// A line of the file that has no plain name: it starts with "=" or holds a second one.
bool namelessLine(const std::string& line) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first != std::string::npos && line[first] == '=') return true;
  const std::size_t eq = line.find('=');
  return eq != std::string::npos && line.find('=', eq + 1) != std::string::npos;
}

// A line holding a GBK character whose second byte is in the ASCII range
// (0x40-0x7E, as "\x81k"): a rewrite by Wine drops such a line, ours keeps
// it as it stands, as every other line.
bool asciiSecondByteLine(const std::string& line) {
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (!isLeadByte(static_cast<unsigned char>(line[i]))) continue;
    const unsigned char next = static_cast<unsigned char>(line[i + 1]);
    if (next >= 0x40 && next <= 0x7E) return true;
    ++i;
  }
  return false;
}

// A key line without the blanks before its "=".
std::string withoutBlanksBeforeEquals(const std::string& line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos || line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '[')
    return line;
  const std::size_t nameEnd = line.find_last_not_of(" \t", eq == 0 ? std::string::npos : eq - 1);
  return (nameEnd == std::string::npos || eq == 0 ? std::string() : line.substr(0, nameEnd + 1)) + line.substr(eq);
}

// Whether the two files are the same once lines that `drop` picks are taken
// out of both and `normal` is applied to the rest: the difference lies only
// in what the kind concerns.
template <typename Drop, typename Normal>
bool sameBeyond(const Bytes& a, const Bytes& b, Drop drop, Normal normal) {
  if (!a || !b) return false;
  auto kept = [&](const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& line : linesOf(text))
      if (!drop(line)) out.push_back(normal(line));
    return out;
  };
  return kept(*a) == kept(*b);
}

// Where Wine's profile functions and ours differ on purpose (README, "Windows").
// A difference is excused by what differs, never only by what the case holds:
// - "truncated character": a get cut in the middle of a GBK character; Wine
//   returns size - 1, counting the byte it did not write; the recorded cases
//   (which hold) count the bytes written.
// - "default's blanks": the key list of a missing section with a default that
//   ends in blanks; Wine hands the default back as given, ours trims it as
//   for every other default.
// - "lead byte": a GBK lead byte before a byte that cannot end the character;
//   Wine takes that byte into the character ('=', a blank, a bare CR go with
//   it); ours, as code page 936 on Windows, leaves it standing on its own. A
//   file may differ only in bytes Wine left out right after such a
//   character (written as '?'), a get only in what it read.
// - "new key's blanks": a key with blanks at its end added to a new section;
//   Wine writes the blanks, ours writes the key as every other write does.
//   The files may differ only in blanks before a line's "=".
// - "'=' for a name": a key written as "=" or holding one, or a line of the
//   file that starts with "=" (an entry without a name); Wine drops or doubles
//   some of these lines on a rewrite, ours keeps each line as it stands. The
//   files may differ only in such lines.
// - "ASCII second byte": a line holding a GBK character whose second byte is
//   in the ASCII range ("k\x81k=1"); Wine drops the line on a rewrite, ours
//   keeps it. The files may differ only in such lines, missing from Wine's.
std::string knownOpDifference(const Bytes& initial, const std::vector<Op>& ops, std::size_t at, const Outcome& ours,
                              const Outcome& system) {
  const Op& op = ops[at];
  if (op.kind == "get" && ours.bytes && system.bytes && system.ret == ours.ret + 1 && *system.bytes == *ours.bytes + '\x7f')
    return "truncated character";
  if (op.kind == "get" && !op.key && endsInBlanks(op.value) && ours.bytes && system.bytes &&
      system.bytes->compare(0, ours.bytes->size(), *ours.bytes) == 0 &&
      system.bytes->find_first_not_of(" \t", ours.bytes->size()) == std::string::npos)
    return "default's blanks";
  // A read of a file that holds a stray lead byte: Wine reads the byte after it as part of the character.
  if ((op.kind == "get" || op.kind == "getnobuf") && initial && holdsStrayLeadByte(*initial)) return "lead byte";
  return {};
}

// Whether `system` is `ours` with bytes taken out only right after a '?' (the
// character a byte pair that is no GBK character becomes), one or two at a
// time: what Wine's reading of a stray lead byte together with the byte after it leaves.
bool swallowedAfterUnknownCharacters(const Bytes& ours, const Bytes& system) {
  if (!ours || !system || system->size() >= ours->size()) return false;
  const std::string& a = *ours;
  const std::string& b = *system;
  // reach[j]: b's first j bytes are what a's first i bytes leave.
  std::vector<std::vector<char>> reach(a.size() + 1, std::vector<char>(b.size() + 1, 0));
  reach[0][0] = 1;
  for (std::size_t i = 0; i <= a.size(); ++i)
    for (std::size_t j = 0; j <= b.size(); ++j) {
      if (!reach[i][j]) continue;
      if (i < a.size() && j < b.size() && a[i] == b[j]) reach[i + 1][j + 1] = 1;
      if (i > 0 && a[i - 1] == '?')
        for (std::size_t n = 1; n <= 2 && i + n <= a.size(); ++n) reach[i + n][j] = 1;
    }
  return reach[a.size()][b.size()] != 0;
}

std::string knownFileDifference(const Bytes& initial, const std::vector<Op>& ops, std::size_t upTo, const Bytes& ours,
                                const Bytes& system) {
  const auto keepAll = [](const std::string&) { return false; };
  const auto asIs = [](const std::string& line) { return line; };
  if (initial && holdsStrayLeadByte(*initial) && swallowedAfterUnknownCharacters(ours, system)) return "lead byte";
  bool blankKey = false, nameless = false;
  for (std::size_t i = 0; i <= upTo && i < ops.size(); ++i) {
    if (ops[i].kind == "put" && endsInBlanks(ops[i].key)) blankKey = true;
    if (ops[i].key && ops[i].key->find('=') != std::string::npos) nameless = true;
  }
  if (initial)
    for (const std::string& line : linesOf(*initial)) nameless |= namelessLine(line);
  if (blankKey && sameBeyond(ours, system, keepAll, withoutBlanksBeforeEquals)) return "new key's blanks";
  if (nameless && sameBeyond(ours, system, namelessLine, asIs)) return "'=' for a name";
  if (ours && system && ours->size() > system->size() && sameBeyond(ours, system, asciiSecondByteLine, asIs))
    return "ASCII second byte";
  return {};
}

struct Differences {
  std::vector<std::string> unknown;
  std::map<std::string, int> known;
};

// Runs a case on both sides and sorts what differs.
Differences compare(const Bytes& initial, const std::vector<Op>& ops) {
  Drive ours("ours"), systems("system");
  writeInitial(ours, initial);
  writeInitial(systems, initial);
  Differences out;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Outcome a = runOurs(ops[i], ours), b = runSystems(ops[i], systems);
    if (a == b) continue;
    const std::string label = ops[i].kind == "dump" ? knownFileDifference(initial, ops, i, a.bytes, b.bytes)
                                                    : knownOpDifference(initial, ops, i, a, b);
    if (!label.empty()) {
      ++out.known[label];
      return out;  // what follows rests on the difference
    }
    out.unknown.push_back("op " + std::to_string(i) + " " + ops[i].kind + ": ours " + describe(a) + ", system " + describe(b));
  }
  const Bytes fa = readFile(ours.file()), fb = readFile(systems.file());
  if (fa != fb) {
    const std::string label = knownFileDifference(initial, ops, ops.size() - 1, fa, fb);
    if (!label.empty())
      ++out.known[label];
    else
      out.unknown.push_back("final file: ours " + (fa ? hex(*fa) : std::string("none")) + ", system " +
                            (fb ? hex(*fb) : std::string("none")));
  }
  return out;
}

// The differences excused in the default runs, by kind. A count that moves
// means a difference of a known kind appeared or went: look at the cases.
const std::map<std::string, int> kRecordedExcused = {{"truncated character", 13}};
const std::map<std::string, int> kSeededExcused = {
    {"ASCII second byte", 1}, {"lead byte", 18}, {"new key's blanks", 10}, {"truncated character", 14}};

void report(const std::map<std::string, int>& known) {
  for (const auto& [label, n] : known) std::printf("known difference \"%s\": %d\n", label.c_str(), n);
}

TEST(ProfileLive, TheProcessUsesCodePage936) { ASSERT_EQ(::GetACP(), 936u) << "run with a Chinese locale (LC_ALL=zh_CN.UTF-8)"; }

TEST(ProfileLive, EveryRecordedCaseGivesWhatTheSystemGives) {
  const char* source = std::getenv("MORVANE_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(fs::path(source) / "tests" / "data" / "ini-golden.jsonl", std::ios::binary);
  ASSERT_TRUE(in) << "no recorded cases";
  std::string line;
  int cases = 0;
  std::map<std::string, int> known;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    bool ok = false;
    const mini_json::Value c = mini_json::parse(line, &ok);
    ASSERT_TRUE(ok) << line;
    std::vector<Op> ops;
    for (const mini_json::Value& o : c["ops"].items) {
      Op op;
      op.kind = o["op"].text;
      op.section = fromHex(o["section_hex"]);
      op.key = fromHex(o["key_hex"]);
      op.value = fromHex(op.kind == "put" ? o["value_hex"] : o["default_hex"]);
      op.size = static_cast<unsigned>(o["size"].number);
      ops.push_back(op);
    }
    ++cases;
    const Differences d = compare(fromHex(c["initial_file_hex"]), ops);
    for (const std::string& u : d.unknown) ADD_FAILURE() << c["name"].text << ": " << u;
    for (const auto& [label, n] : d.known) {
      known[label] += n;
      // Of these, only the count rule is one where a recorded case and Wine disagree.
      EXPECT_EQ(label, "truncated character") << c["name"].text;
    }
  }
  EXPECT_GT(cases, 100);
  report(known);
  EXPECT_EQ(known, kRecordedExcused) << "the excused differences of the recorded cases moved";
}

// Random small files and calls of the kinds that go wrong: names with spaces
// and tabs, GBK text, missing sections, short buffers, duplicate keys.
TEST(ProfileLive, ASeededRunOfRandomCasesGivesWhatTheSystemGives) {
  const char* seedText = std::getenv("MORVANE_PROFILE_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261212u;
  std::mt19937 random(seed);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const std::vector<std::string> names = {"a", "A", "k", " k", "k ", "\tk", "key one", "\xC4\xE3\xBA\xC3", "[x]", "", "=", "k=v"};
  const std::vector<std::string> values = {"", "1", " v ", "\"q\"", "v;c", "\xB9\xA4\xD7\xF7\xCA\xD2", "a=b", "\t", "x\ty"};
  const std::vector<std::string> pieces = {"\r\n", "\n", "[", "]", "=", " ", "\t", ";", "a", "k", "s", "1",
                                           "\xC4\xE3", "[s]", "[S]", "k=1", "k=2", "\x81", "\r"};
  const char* countText = std::getenv("MORVANE_PROFILE_CASES");
  const int count = countText ? std::atoi(countText) : 400;
  int differing = 0;
  std::map<std::string, int> known;
  for (int n = 0; n < count && differing < 5; ++n) {
    Bytes initial;
    if (random() % 5) {
      std::string text;
      const int parts = static_cast<int>(random() % 24);
      for (int i = 0; i < parts; ++i) text += pick(pieces);
      initial = text;
    }
    std::vector<Op> ops;
    const int calls = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < calls; ++i) {
      Op op;
      const unsigned k = random() % 8;
      op.kind = k < 4 ? "get" : k < 7 ? "put" : "dump";
      op.section = random() % 8 ? Bytes(pick({"s", "S", " s", "s ", "\xC4\xE3", "x", "[s]"})) : std::nullopt;
      op.key = random() % 6 ? Bytes(pick(names)) : std::nullopt;
      op.value = random() % 5 ? Bytes(pick(values)) : std::nullopt;
      op.size = static_cast<unsigned>(random() % 12);
      if (op.kind == "put" && !op.section) op.section = "s";  // a NULL section writes nothing anywhere
      ops.push_back(op);
    }
    const Differences d = compare(initial, ops);
    for (const auto& [label, k] : d.known) known[label] += k;
    if (!d.unknown.empty()) {
      ++differing;
      ADD_FAILURE() << "seed " << seed << " case " << n << ": " << d.unknown.front() << "\n"
                    << asVector("seed-" + std::to_string(seed) + "-" + std::to_string(n), initial, ops);
    }
  }
  report(known);
  if (!seedText && !countText) {
    EXPECT_EQ(known, kSeededExcused) << "the excused differences of the default run moved";
  }
}

}  // namespace
