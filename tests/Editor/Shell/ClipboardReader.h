#pragma once

#include <vector>

// The CLIPBOARD selection as PNG, asked for through an X connection of its own as a pasting program asks;
// empty when nothing answers.
std::vector<unsigned char> pasteClipboardImage();
