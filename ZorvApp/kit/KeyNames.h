#pragma once

namespace zorv::KeyNames {

// Names the Meta modifier "Super" wherever Qt writes a key sequence for the user (menus, tool
// tips, shortcut fields), as the desktop's own keyboard settings and our README call it. Installs
// once per application; later calls do nothing. Main thread only, after the application exists.
void install();

} // namespace zorv::KeyNames
