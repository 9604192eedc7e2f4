// Loads the chosen language and writes its texts into every window's captions and hints.
#pragma once

namespace vesk {

// Reads the language file again for the chosen language (when there is one), then sets every
// caption and hint of the ten windows and refreshes the displays that build texts of their own.
void ApplyLanguage();

}  // namespace vesk
