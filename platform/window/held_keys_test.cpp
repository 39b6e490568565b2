#include "platform/window/held_keys.hpp"

#include <gtest/gtest.h>

#include <array>

namespace quillmere_platform::window {
namespace {

std::array<std::uint8_t, 32> key_map_with(std::initializer_list<std::uint32_t> codes) {
  std::array<std::uint8_t, 32> map{};
  for (auto code : codes) map[code / 8] |= static_cast<std::uint8_t>(1u << (code % 8));
  return map;
}

TEST(HeldKeys, AKeyHeldWhenTheWindowAppearsIsSyntheticUntilItsRelease) {
  HeldKeys keys;
  keys.take_keyboard_state(key_map_with({36, 255}));
  // The server's repeats of the held key, then its release.
  EXPECT_TRUE(keys.press_is_synthetic(36));
  EXPECT_TRUE(keys.press_is_synthetic(36));
  EXPECT_TRUE(keys.release_is_synthetic(36));
  // Pressed again at the window: a real key.
  EXPECT_FALSE(keys.press_is_synthetic(36));
  EXPECT_FALSE(keys.release_is_synthetic(36));
  // The highest key code is tracked too.
  EXPECT_TRUE(keys.release_is_synthetic(255));
}

TEST(HeldKeys, KeysNotHeldAtFocusAreReal) {
  HeldKeys keys;
  EXPECT_FALSE(keys.press_is_synthetic(38));
  keys.take_keyboard_state(key_map_with({9}));
  EXPECT_FALSE(keys.press_is_synthetic(38));
  EXPECT_FALSE(keys.release_is_synthetic(38));
  EXPECT_FALSE(keys.press_is_synthetic(1000));
}

TEST(HeldKeys, ANewKeyboardStateForgetsKeysLetGoMeanwhile) {
  HeldKeys keys;
  keys.take_keyboard_state(key_map_with({9, 10}));
  // Focus came back: 9 was let go while the window had no focus, 10 is still held.
  keys.take_keyboard_state(key_map_with({10}));
  EXPECT_FALSE(keys.release_is_synthetic(9));
  EXPECT_TRUE(keys.release_is_synthetic(10));
}

}  // namespace
}  // namespace quillmere_platform::window
