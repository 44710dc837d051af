// The program's own lines on standard error, each one line whatever it quotes,
// and each written in one piece.
#pragma once

// Writes "orvalen: cannot open a window: " and the reason: line breaks in it
// become spaces, trailing white space (Windows' system messages end in a line
// break) goes, and an empty reason reads "GLFW gave no reason".
void reportNoWindow(const char *reason);

// Writes "orvalen: lost the display: " and the reason, kept to one line likewise.
void reportDisplayLost(const char *reason);

// Writes "orvalen: lost the window: " and the reason, kept to one line likewise.
void reportWindowLost(const char *reason);
