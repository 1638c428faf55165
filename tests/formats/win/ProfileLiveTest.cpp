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
std::string knownDifference(const Bytes& initial, const std::vector<Op>& ops, std::size_t at, const Outcome& ours,
                            const Outcome& system) {
  const Op& op = ops[at];
  if (op.kind == "get" && ours.bytes && system.bytes && system.ret == ours.ret + 1 && *system.bytes == *ours.bytes + '\x7f')
    return "truncated character";
  if (op.kind == "get" && !op.key && endsInBlanks(op.value) && ours.bytes && system.bytes &&
      system.bytes->compare(0, ours.bytes->size(), *ours.bytes) == 0 &&
      system.bytes->find_first_not_of(" \t", ours.bytes->size()) == std::string::npos)
    return "default's blanks";
  bool leadBytes = false;
  if (initial)
    for (std::size_t i = 0; i + 1 < initial->size(); ++i) {
      const unsigned char next = static_cast<unsigned char>((*initial)[i + 1]);
      if (isLeadByte(static_cast<unsigned char>((*initial)[i])) && (next < 0x40 || next == 0x7F || next == 0xFF)) leadBytes = true;
      if (isLeadByte(static_cast<unsigned char>((*initial)[i]))) ++i;
    }
  if (leadBytes) return "lead byte";
  for (std::size_t i = 0; i <= at && i < ops.size(); ++i)
    if (ops[i].kind == "put" && endsInBlanks(ops[i].key)) return "new key's blanks";
  bool nameless = false;
  for (std::size_t i = 0; i <= at && i < ops.size(); ++i)
    if (ops[i].key && ops[i].key->find('=') != std::string::npos) nameless = true;
  if (initial)
    for (std::size_t i = 0; i < initial->size(); ++i)
      if ((i == 0 || (*initial)[i - 1] == '\n' || (*initial)[i - 1] == '\r') &&
          initial->find_first_not_of(" \t", i) != std::string::npos && (*initial)[initial->find_first_not_of(" \t", i)] == '=')
        nameless = true;
  if (nameless) return "'=' for a name";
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
    const std::string label = knownDifference(initial, ops, i, a, b);
    if (!label.empty()) {
      ++out.known[label];
      return out;  // what follows rests on the difference
    }
    out.unknown.push_back("op " + std::to_string(i) + " " + ops[i].kind + ": ours " + describe(a) + ", system " + describe(b));
  }
  const Bytes fa = readFile(ours.file()), fb = readFile(systems.file());
  if (fa != fb) {
    const std::string label = knownDifference(initial, ops, ops.size() - 1, {}, {1, {}});
    if (!label.empty() && label != "truncated character" && label != "default's blanks")
      ++out.known[label];
    else
      out.unknown.push_back("final file: ours " + (fa ? hex(*fa) : std::string("none")) + ", system " +
                            (fb ? hex(*fb) : std::string("none")));
  }
  return out;
}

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
}

}  // namespace
