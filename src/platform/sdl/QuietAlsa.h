#pragma once
// Keeps ALSA's own error lines off stderr. Without a sound card, libasound prints eight lines of its
// configuration parser while SDL probes it; the game reports the failure itself in one line (SDL's
// error text names the cause), so those lines only bury it. Needs nothing at build time: libasound
// is looked up at run time, as SDL does, and when it is absent there is nothing to quiet.
namespace platform::sdl {

// Call before SDL opens the audio device. Has effect only on the first call.
void quietAlsaErrors();

}  // namespace platform::sdl
