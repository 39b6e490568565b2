#pragma once

// For tests: waits (generously, polling) until a channel has a message or has
// closed. Main-thread code never waits on a channel; only tests do.

#include <chrono>
#include <expected>
#include <thread>

#include "core/src/renderer/svg/preparation/one_message_channel.hpp"

namespace quillmere_core::renderer::svg {

// The message, Closed, or NotYet when nothing came within two minutes.
template <class T>
std::expected<T, NoMessage> await_message(MessageReceiver<T>& receiver) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  auto received = receiver.try_receive();
  while (!received && received.error() == NoMessage::NotYet && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    received = receiver.try_receive();
  }
  return received;
}

}  // namespace quillmere_core::renderer::svg
