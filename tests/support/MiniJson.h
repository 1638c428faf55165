#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The little JSON the Qt-free tests read (the recorded profile cases): null,
// booleans, numbers, strings (\u escapes to UTF-8), arrays and objects.
namespace mini_json {

struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> members;

  bool isNull() const { return kind == Kind::Null; }
  // A member, or a null value when there is none.
  const Value& operator[](const std::string& name) const;
};

// nullptr-free: a text that is not JSON gives a null value and `ok` false.
Value parse(std::string_view text, bool* ok = nullptr);

}  // namespace mini_json
