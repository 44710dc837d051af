// The program's own lines on standard error, each one line whatever it quotes,
// and each written in one piece.
#pragma once

#include <string>

// A reason as the lines give it: without the white space at its end
// (Windows' system messages and libraries' lines end in line breaks), and
// "GLFW gave no reason" where nothing is left.
std::string givenReason(std::string reason);

// Text without the white space at its end.
std::string trimmedEnd(std::string text);

// Writes "orvalen: cannot open a window: " and the reason as givenReason has
// it, with the line breaks inside it turned into spaces.
void reportNoWindow(const std::string &reason);

// Writes "orvalen: lost the display: " and the reason, kept to one line likewise.
void reportDisplayLost(const std::string &reason);

// Writes "orvalen: lost the window: " and the reason, kept to one line likewise.
void reportWindowLost(const std::string &reason);
