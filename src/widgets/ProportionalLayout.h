#pragma once

#include <QString>
#include <optional>

// The arithmetic of the main window's proportional layout: each control keeps
// its designed geometry (twips) in its Tag text, and every resize scales that
// geometry by the ratio of the client size to the size at load.
class ProportionalLayout {
 public:
  struct Geometry {
    double left = 0, top = 0, width = 0, height = 0;
  };
  struct Factors {
    double horizontal = 1, vertical = 1;
  };

  // "120 0 4800 270 ": each number followed by exactly one blank.
  static QString makeTag(const Geometry& designed);

  // The four fields of a Tag; a missing field (no blank after it) reads 0.
  // nullopt when a present field is not a number (that control is skipped).
  static std::optional<Geometry> parseTag(const QString& tag);

  // Client size / base size. nullopt for a zero base: the layout is left as it is.
  static std::optional<Factors> factors(double clientWidth, double clientHeight, int baseWidth, int baseHeight);

  static Geometry scale(const Geometry& designed, const Factors& f);

  // Whole number, halves to the even neighbour.
  static int roundHalfEven(double value);
};
