#pragma once

// Why an X display cannot be opened. Xlib says nothing of why when it cannot
// open one: the display's name is looked at, and its socket and server asked,
// to tell it. Owns nothing past a call. Any thread; it blocks while the host's
// name is looked up, and at most 5 seconds each for the connection and the
// server's answer. Not offered: authorization protocols other than
// MIT-MAGIC-COOKIE-1, or a reason when the server accepts the connection.

#include <optional>
#include <string>

namespace quillmere_platform::window {

// Why the X display `name` (as DISPLAY names it: [protocol/][host]:number[.screen])
// cannot be opened, as the system and the server tell it: a name of another
// form, a host that is not known, a socket that does not exist or refuses the
// connection, no answer within 5 seconds, or the server's own reason for
// refusing the client (such as "Authorization required, but no authorization
// protocol specified", when the authority file holds no key of the server's).
// Only the MIT-MAGIC-COOKIE-1 key of the authority file (XAUTHORITY, else
// ~/.Xauthority) is offered, as Xlib offers it. None when the server accepts a
// connection: then something else kept the display from opening.
std::optional<std::string> display_refusal(const std::string& name);

}  // namespace quillmere_platform::window
