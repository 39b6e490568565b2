#pragma once

// Which key events a window did not cause itself: a key that was already down
// when the window appeared, or gained the pointer or the focus, keeps sending
// events to it (the X server's repeats, then its release) although nobody
// pressed it there.
//
// Owns a set of key codes. One thread (the event loop's). Pure logic: the event
// loop feeds it the keyboard state and the key events it reads from X.

#include <bitset>
#include <cstdint>
#include <span>

namespace quillmere_platform::window {

class HeldKeys {
 public:
  // The keyboard's state as the window appears or gains the pointer or the
  // focus: the X key map of 32 bytes, one bit per key code. Keys already held become held-over keys;
  // earlier held-over keys that are up now are forgotten.
  void take_keyboard_state(std::span<const std::uint8_t, 32> key_map);

  // True when the event belongs to a held-over key (and so is synthetic). The
  // release of a held-over key is the last of its synthetic events.
  bool press_is_synthetic(std::uint32_t keycode) const;
  bool release_is_synthetic(std::uint32_t keycode);

 private:
  std::bitset<256> held_over_;
};

}  // namespace quillmere_platform::window
