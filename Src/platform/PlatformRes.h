// Command ids that the platform itself sends, shared with the programs built on
// it; they lie above the range of a program's own resource numbers.
#pragma once

// The help request that F1 turns into.
#define ID_HELP 0xE146
