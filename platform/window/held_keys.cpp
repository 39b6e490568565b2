/*
 * Turns the 32-byte X key map into a set of held-over key codes; a held-over code's release
 * reports synthetic once and then clears it.
 */
#include "platform/window/held_keys.hpp"

namespace quillmere_platform::window {

void HeldKeys::take_keyboard_state(std::span<const std::uint8_t, 32> key_map) {
  held_over_.reset();
  for (std::size_t code = 0; code < 256; ++code) {
    // Code 36 is bit 4 (36 % 8) of byte 4 (36 / 8).
    if (key_map[code / 8] & (1u << (code % 8))) held_over_.set(code);
  }
}

bool HeldKeys::press_is_synthetic(std::uint32_t keycode) const { return keycode < 256 && held_over_.test(keycode); }

bool HeldKeys::release_is_synthetic(std::uint32_t keycode) {
  if (!press_is_synthetic(keycode)) return false;
  held_over_.reset(keycode);
  return true;
}

}  // namespace quillmere_platform::window
