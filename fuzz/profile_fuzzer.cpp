// Random settings-file bytes and a random sequence of reads and writes,
// decoded from the input. The engine must never crash or read out of bounds;
// every result must fit its buffer; and after a successful write the key
// just written must read back as the value written, whenever that value
// survives the reader's stripping and the names and value keep to one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "formats/Profile.h"

namespace {

namespace fs = std::filesystem;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ >= end_; }
  uint8_t byte() { return empty() ? 0 : *p_++; }
  std::string bytes(size_t n) {
    n = std::min<size_t>(n, static_cast<size_t>(end_ - p_));
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  // A short text; a few lengths stand for NULL.
  std::optional<std::string> text() {
    const uint8_t len = byte();
    if (len >= 0xF0) return std::nullopt;
    return bytes(len % 24);
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

const fs::path& workFile() {
  static const fs::path file = [] {
    // Every write syncs the file and its folder: in memory that costs nothing.
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "profile_fuzz.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    static fs::path folder = tmpl;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    });
    return folder / "test.ini";
  }();
  return file;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t pickSize(uint8_t b) {
  static const std::uint32_t sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 64, 255, 4096};
  return sizes[b % 16];
}

profile::OptText view(const std::optional<std::string>& s) {
  return s ? profile::OptText(std::string_view(*s)) : std::nullopt;
}

std::string cut(const std::string& s) { return s.substr(0, s.find('\0')); }

bool isBlank(unsigned char c) { return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20; }

// Valid GBK and on one line: no CR, LF (the text is already cut at NUL).
bool oneLineGbk(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '\r' || c == '\n') return false;
    if (c >= 0x81 && c <= 0xFE) {
      if (i + 1 >= s.size()) return false;
      const auto t = static_cast<unsigned char>(s[i + 1]);
      if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE))) return false;
      ++i;
    }
  }
  return true;
}

bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && isBlank(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string_view bomOf(std::string_view file) {
  for (std::string_view bom : {std::string_view("\xEF\xBB\xBF"), std::string_view("\xFF\xFE"), std::string_view("\xFE\xFF")})
    if (file.substr(0, bom.size()) == bom) return bom;
  return {};
}

// Whether a written value must come back unchanged from a read of its key.
bool mustReadBack(const std::string& section, const std::string& key, const std::string& value,
                  std::string_view before, std::string_view after) {
  if (!oneLineGbk(section) || !oneLineGbk(key) || !oneLineGbk(value)) return false;
  if (key.find('=') != std::string::npos) return false;
  if (!trimmed(key).empty() && trimmed(key).front() == '[') return false;  // would read as a header
  if (!value.empty() && (isBlank(static_cast<unsigned char>(value.front())) ||
                         isBlank(static_cast<unsigned char>(value.back()))))
    return false;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return false;
  // A file with a byte-order mark keeps it; text that only starts like one
  // (GBK bytes EF BB BF...) is read as that encoding, as Windows would.
  const std::string_view bom = bomOf(after);
  if (bom != bomOf(before)) return false;
  if (!bom.empty() && !(ascii(section) && ascii(key) && ascii(value))) return false;
  return true;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const fs::path& file = workFile();
  std::error_code ec;
  fs::remove(file, ec);
  const uint8_t head = in.byte();
  if (head & 1) {
    // The file's bytes come first: a 16-bit length, then that many bytes.
    const size_t len = static_cast<size_t>(in.byte()) | (static_cast<size_t>(in.byte()) << 8);
    std::ofstream(file, std::ios::binary) << in.bytes(len);
  }

  for (int ops = 0; ops < 32 && !in.empty(); ++ops) {
    const uint8_t op = in.byte();
    switch (op % 5) {
      case 0: {  // read: value, key list or section list
        const auto section = in.text(), key = in.text(), def = in.text();
        const std::uint32_t n = pickSize(in.byte());
        const auto r = profile::get(view(section), view(key), view(def), n, file);
        check(r.ret == r.bytes.size());
        check(n == 0 ? r.ret == 0 : r.ret <= n - 1);
        break;
      }
      case 1: {
        const auto section = in.text(), key = in.text(), def = in.text();
        profile::getNoBuffer(view(section), view(key), view(def), pickSize(in.byte()), file);
        break;
      }
      case 2: {  // write a value, then read it back
        const std::string section = in.text().value_or("s"), key = in.text().value_or("k");
        const std::string value = in.text().value_or("v");
        const std::string before = readAll(file);
        std::string error;
        if (!profile::put(section, key, value, file, &error)) {
          check(!error.empty());
          break;
        }
        const std::string s = cut(section), k = cut(key), v = cut(value);
        if (!mustReadBack(s, k, v, before, readAll(file))) break;
        const auto r = profile::get(s, k, "\x01", static_cast<std::uint32_t>(v.size() + 1), file);
        check(r.bytes == v);
        break;
      }
      case 3: {  // delete a key or a section
        const std::string section = in.text().value_or("s");
        const auto key = in.text();
        profile::put(section, view(key), std::nullopt, file);
        break;
      }
      case 4: {
        const std::string section = in.text().value_or("s"), key = in.text().value_or("k");
        const std::uint32_t n = pickSize(in.byte());
        const std::string v = profile::readString(section, key, n, file);
        check(n == 0 ? v.empty() : v.size() < n);
        break;
      }
    }
  }
  return 0;
}
