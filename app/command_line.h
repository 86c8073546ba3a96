// The command line. Without arguments the program opens its window; the
// options answer on standard output and end without a display: --help,
// --version, and --check [FILE], which looks at the network description and
// its servers without a password and changes nothing.
#pragma once

// Answers the command line. Returns the exit status when it was answered
// (0, 1 for a check that found a server it cannot use, 2 for a command line
// it does not take), or -1 when the window is to open.
int AnswerCommandLine(int argc, char** argv);
