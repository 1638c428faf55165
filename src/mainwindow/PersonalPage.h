#pragma once

#include <QString>
#include <optional>

// Recognises the address of a user's personal Qzone page and takes the QQ
// number from it.
class PersonalPage {
 public:
  // "http://" + personal-page host + "/", compared case-sensitively.
  static QString prefix();
  // The piece between the third and fourth "/" (query included), or nullopt
  // when the address holds "#" or does not start with the prefix.
  static std::optional<QString> qqNumber(const QString& address);
  static QString caption(const QString& number);
};
