#include "platform/KeyOutput.h"

bool KeyOutput::send(const QString& notation, QString* error) {
  const auto parsed = KeystrokeNotation::parse(notation.toStdString());
  if (!parsed.ok()) {
    if (error) *error = QString::fromStdString(parsed.error);
    return false;
  }
  return send(parsed.events, error);
}
