// Waits for any key behind a centred prompt, then rubs the prompt out.
#pragma once

namespace door {

// Prints PausePrompt centred (the default "Press <ANY KEY> To Continue" when
// it is empty, which is then kept in it), waits for any key on either side,
// uses that key up and rubs the prompt out. The idle limit ends the door; a
// trapped carrier loss returns with the prompt left standing.
void Pause();

}  // namespace door
