// Waits for any key behind a centred prompt, then rubs the prompt out.
#pragma once

namespace door {

void Pause();

}  // namespace door
