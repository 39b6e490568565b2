/*
 * Tests the one-message channel through its full life: a receiver first sees NotYet, then the
 * message, then Closed. A sender dropped without sending closes the channel, and a message sent
 * before the sender goes is still received. Shared-pointer payloads watched through weak_ptr show
 * that a message is released when the receiver is gone, both at send and at the receiver's drop.
 * The last test carries a message from a detached thread.
 */
#include "core/src/renderer/svg/preparation/one_message_channel.hpp"

#include <gtest/gtest.h>

#include "core/src/renderer/svg/preparation/await_message.hpp"

#include <memory>
#include <string>
#include <thread>

namespace quillmere_core::renderer::svg {
namespace {

TEST(OneMessageChannel, TellsNotYetFromTheMessageFromClosed) {
  auto [sender, receiver] = make_one_message_channel<std::string>();
  EXPECT_EQ(receiver.try_receive(), std::unexpected(NoMessage::NotYet));
  EXPECT_TRUE(sender.send("prepared"));
  // The first message is still in the slot, so a second send is refused.
  EXPECT_FALSE(sender.send("a second message"));
  EXPECT_EQ(receiver.try_receive(), "prepared");
  // Taken: nothing more will come, whether or not the sender is still alive.
  EXPECT_EQ(receiver.try_receive(), std::unexpected(NoMessage::Closed));
}

TEST(OneMessageChannel, SenderDroppedWithoutSendingClosesTheChannel) {
  auto [sender, receiver] = make_one_message_channel<std::string>();
  { auto gone = std::move(sender); }
  EXPECT_EQ(receiver.try_receive(), std::unexpected(NoMessage::Closed));
}

TEST(OneMessageChannel, MessageSentBeforeTheSenderWentIsStillReceived) {
  auto [sender, receiver] = make_one_message_channel<std::string>();
  {
    auto gone = std::move(sender);
    // try_receive checks for a message before it checks sender_gone, so a message sent before the
    // drop is still delivered.
    gone.send("last words");
  }
  EXPECT_EQ(receiver.try_receive(), "last words");
}

TEST(OneMessageChannel, SendAfterTheReceiverIsGoneFailsAndReleasesTheMessage) {
  auto [sender, receiver] = make_one_message_channel<std::shared_ptr<int>>();
  { auto gone = std::move(receiver); }
  auto payload = std::make_shared<int>(7);
  std::weak_ptr<int> watch = payload;
  EXPECT_FALSE(sender.send(std::move(payload)));
  // The refused send destroys its own copy before returning, so no reference is left.
  EXPECT_TRUE(watch.expired());
}

TEST(OneMessageChannel, ReceiverDroppedWithAnUnreadMessageReleasesIt) {
  auto [sender, receiver] = make_one_message_channel<std::shared_ptr<int>>();
  auto payload = std::make_shared<int>(7);
  std::weak_ptr<int> watch = payload;
  sender.send(std::move(payload));
  { auto gone = std::move(receiver); }
  // The receiver's close moves the unread message out of the slot and destroys it.
  EXPECT_TRUE(watch.expired());
}

TEST(OneMessageChannel, CarriesAMessageFromAnotherThread) {
  auto [sender, receiver] = make_one_message_channel<std::string>();
  // The detached thread owns the sender; await_message keeps trying until the message arrives.
  std::thread([sender = std::move(sender)]() mutable { sender.send("from the worker"); }).detach();
  EXPECT_EQ(await_message(receiver), "from the worker");
}

}  // namespace
}  // namespace quillmere_core::renderer::svg
