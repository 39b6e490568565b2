#pragma once

// A channel that carries at most one message from a worker thread to the main
// thread, which looks into it without ever waiting.
//
// Life of a channel:
//   1. The main thread makes the pair with `make_one_message_channel` and hands
//      the `MessageSender` to the worker it starts; it keeps the `MessageReceiver`.
//   2. The worker calls `send` at most once. When the sender is dropped without
//      having sent (a cancelled job, an exception inside rasterising), the channel
//      counts as closed without a message.
//   3. The main thread calls `try_receive` once per frame: not yet, the message
//      (taken out), or closed. Dropping the receiver abandons the channel; a later
//      `send` then answers false and drops the message on the worker's thread.
// Both ends share one reference-counted slot, so either may outlive the other.

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quillmere_core::renderer::svg {

enum class NoMessage { NotYet, Closed };

namespace channel_detail {
template <class T>
struct Slot {
  std::mutex mutex;
  std::optional<T> message;
  bool sender_gone = false;
  bool receiver_gone = false;
  bool taken = false;
};
}  // namespace channel_detail

template <class T>
class MessageSender {
 public:
  explicit MessageSender(std::shared_ptr<channel_detail::Slot<T>> slot) : slot_(std::move(slot)) {}
  MessageSender(MessageSender&&) noexcept = default;
  MessageSender& operator=(MessageSender&& other) noexcept {
    close();
    slot_ = std::move(other.slot_);
    return *this;
  }
  MessageSender(const MessageSender&) = delete;
  MessageSender& operator=(const MessageSender&) = delete;
  ~MessageSender() { close(); }

  // False when the receiver is gone (the message is dropped here) or a message was sent already.
  bool send(T message) {
    if (!slot_) return false;
    std::unique_lock lock(slot_->mutex);
    if (slot_->receiver_gone || slot_->message || slot_->taken) {
      lock.unlock();
      return false;  // `message` is released here, outside the lock
    }
    slot_->message.emplace(std::move(message));
    return true;
  }

 private:
  void close() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->sender_gone = true;
  }
  std::shared_ptr<channel_detail::Slot<T>> slot_;
};

template <class T>
class MessageReceiver {
 public:
  explicit MessageReceiver(std::shared_ptr<channel_detail::Slot<T>> slot) : slot_(std::move(slot)) {}
  MessageReceiver(MessageReceiver&&) noexcept = default;
  MessageReceiver& operator=(MessageReceiver&& other) noexcept {
    close();
    slot_ = std::move(other.slot_);
    return *this;
  }
  MessageReceiver(const MessageReceiver&) = delete;
  MessageReceiver& operator=(const MessageReceiver&) = delete;
  ~MessageReceiver() { close(); }

  // Never waits for the worker beyond the moment it takes to hand over the slot.
  std::expected<T, NoMessage> try_receive() {
    if (!slot_) return std::unexpected(NoMessage::Closed);
    std::lock_guard lock(slot_->mutex);
    if (slot_->message) {
      T message = std::move(*slot_->message);
      slot_->message.reset();
      slot_->taken = true;
      return message;
    }
    if (slot_->sender_gone || slot_->taken) return std::unexpected(NoMessage::Closed);
    return std::unexpected(NoMessage::NotYet);
  }

 private:
  void close() {
    if (!slot_) return;
    std::optional<T> abandoned;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->receiver_gone = true;
      abandoned = std::move(slot_->message);
      slot_->message.reset();
    }
  }
  std::shared_ptr<channel_detail::Slot<T>> slot_;
};

template <class T>
std::pair<MessageSender<T>, MessageReceiver<T>> make_one_message_channel() {
  auto slot = std::make_shared<channel_detail::Slot<T>>();
  return {MessageSender<T>(slot), MessageReceiver<T>(slot)};
}

}  // namespace quillmere_core::renderer::svg
