#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// Turns the lines of the countdown data file into the list the countdown tool
// shows. Each record is "date/name"; its items are inserted at the record's
// line position, which is what puts the expired item of a record dated today
// below the items of every later record.
class CountdownList {
 public:
  // Only this many lines are read; the rest of a longer file is ignored.
  static constexpr int kMaxLines = 32767;

  // Result of reading the data file: the lines, or a note saying why there are none.
  struct FileLines {
    QStringList lines;
    QString error;  // empty when the file was read
  };

  // The list items for `lines` on the day `today`.
  // Bad records add nothing (their line still counts as a position):
  //  - a line without "/";
  //  - a date part that parseDate() does not accept;
  //  - a day count outside -32768..32767.
  // An insertion beyond the list's current end appends (each insertion on its
  // own, as in a list box).
  static QStringList render(const QStringList& lines, const QDate& today);

  // The items of one record in insertion order (each goes to the same
  // position, so the last one ends up on top); empty for a bad record.
  static QStringList recordItems(const QString& line, const QDate& today);

  // Accepts "yyyy-m-d" and "yyyy/m/d" (four-digit year, one or two digits for
  // month and day, one separator used twice), with blanks around it allowed.
  // A "/" date cannot reach it from a record, whose first "/" ends the date.
  static std::optional<QDate> parseDate(QStringView text);

  // Splits decoded file text into lines at CR LF or LF; the empty piece after
  // the final line end is not a line.
  static QStringList splitLines(const QString& text);

  // Reads the file at `localPath` (GBK), at most kMaxLines lines. Missing,
  // unreadable or not a plain file: no lines and a readable reason. Never writes.
  static FileLines readFile(const QString& localPath);
  // The data file's text: UTF-8 when it carries a byte-order mark or is
  // valid UTF-8 beyond ASCII, GBK otherwise.
  static QString decodeDataFile(QByteArray bytes);
};
