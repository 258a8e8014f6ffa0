// The images and icons are compiled into the static widgets library; a
// program that uses them calls this once so the linker keeps them.
#pragma once

void ensureOrvaneResources();
