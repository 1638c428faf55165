/*
 * Holds the single program-wide settings record, created on first call.
 */
#include "core/SettingsRecord.h"

SettingsRecord& SettingsRecord::global() {
  static SettingsRecord record;
  return record;
}
