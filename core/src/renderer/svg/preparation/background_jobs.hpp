#pragma once

// The thread bodies of the two jobs that carry no cancel flag; the renderer
// starts them with `spawn_full_size_background` and `spawn_style_preparation`
// (preparation.hpp). Each runs on its own worker thread, owns what it is given
// and sends at most one message; neither reads a flag or can be stopped.

#include <optional>
#include <string>
#include <vector>

#include "core/src/renderer/svg/preparation/layered_face.hpp"
#include "core/src/renderer/svg/preparation/one_message_channel.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"

namespace quillmere_core::renderer::svg {

// Every layer at the given size (absent where the text is absent), then the list
// is sent. A layer that does not rasterise, or that memory runs out on (logged,
// "Preparation stopped: Out of memory while drawing layer {}"), closes the
// channel without a message.
void run_full_size_background(std::vector<std::optional<std::string>> layers, PixelSize size,
                              MessageSender<LayerPixmaps> sender);

// The layers at the target size, then every element of the new look; sends the
// error text (memory that runs out included: layer_out_of_memory_text and the
// others of preparation_log.hpp) or the prepared clock with the look. GPU
// references are released before the message goes out.
void run_style_preparation(MessageSender<PreparationResult> sender, LayeredFace face, PixelSize window_size,
                           float size_factor, GpuShared gpu);

}  // namespace quillmere_core::renderer::svg
