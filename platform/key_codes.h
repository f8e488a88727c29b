// PC key codes: a key is one character, or character 0 followed by a scan code
// for the extended keys (function keys, arrows, Alt combinations).
#pragma once

#include <cstdint>

namespace folvane {

struct Key {
  uint8_t ch = 0;    // the character; 0 for an extended key
  uint8_t scan = 0;  // the scan code of an extended key
  bool extended() const { return ch == 0; }
  bool operator==(const Key&) const = default;
};

inline constexpr Key CharKey(uint8_t c) { return Key{c, 0}; }
inline constexpr Key ExtKey(uint8_t scan) { return Key{0, scan}; }

// Scan codes of the extended keys the door uses.
enum ScanCode : uint8_t {
  kScanAltX = 45,
  kScanAltN = 49,
  kScanF1 = 59, kScanF2 = 60, kScanF3 = 61, kScanF4 = 62, kScanF5 = 63,
  kScanF6 = 64, kScanF7 = 65, kScanF8 = 66, kScanF9 = 67, kScanF10 = 68,
  kScanHome = 71,
  kScanUp = 72,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
};

inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;

}  // namespace folvane
